#include "vintora/Theme/Look.h"

#include "vintora/Theme/TextScaleStore.h"
#include "vintora/Theme/ThemeStore.h"

#include <QApplication>
#include <QStyleFactory>

Look::Look(ThemeStore& themes, TextScaleStore& textScale, QObject* parent)
    : QObject(parent)
    , m_themes(themes)
    , m_textScale(textScale)
{
    connect(&m_themes, &ThemeStore::changed, this, &Look::changed);
    connect(&m_textScale, &TextScaleStore::changed, this, &Look::changed);
}

Look& Look::shared()
{
    static auto* look = new Look(ThemeStore::shared(), TextScaleStore::shared());
    return *look;
}

Theme Look::theme() const
{
    return m_themes.resolved();
}

double Look::scale() const
{
    return m_textScale.scale();
}

void Look::watch(QObject* owner, const std::function<void()>& restyle)
{
    restyle();
    connect(this, &Look::changed, owner, restyle);
}

QPalette Look::palette(const Theme& theme)
{
    QPalette palette;
    const QColor text = theme.primaryText();
    const QColor field = theme.colour(ThemeToken::fieldBg);
    // Fields may be translucent over the window; the palette needs them solid.
    const auto solid = [&](QColor colour) {
        const QColor under = theme.bg();
        const double a = colour.alphaF();
        return QColor::fromRgbF(static_cast<float>(colour.redF() * a + under.redF() * (1 - a)),
                                static_cast<float>(colour.greenF() * a + under.greenF() * (1 - a)),
                                static_cast<float>(colour.blueF() * a + under.blueF() * (1 - a)));
    };
    palette.setColor(QPalette::Window, theme.bg());
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, solid(field));
    palette.setColor(QPalette::AlternateBase, theme.canvas());
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, theme.textMuted());
    palette.setColor(QPalette::Button, solid(theme.colour(ThemeToken::chipBg)));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, theme.rowSelected());
    palette.setColor(QPalette::HighlightedText, theme.rowSelectedText());
    palette.setColor(QPalette::Link, theme.accent());
    palette.setColor(QPalette::ToolTipBase, theme.canvas());
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Mid, solid(theme.colour(ThemeToken::fieldBorder)));
    palette.setColor(QPalette::Disabled, QPalette::Text, theme.textMuted());
    palette.setColor(QPalette::Disabled, QPalette::WindowText, theme.textMuted());
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, theme.textMuted());
    return palette;
}

void Look::styleApplication()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    watch(qApp, [this] { QApplication::setPalette(palette(theme())); });
}
