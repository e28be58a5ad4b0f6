#include "vintora/Theme/Look.h"

#include "VintoraCore/Appearance/TextScale.h"
#include "vintora/Theme/TextScaleStore.h"
#include "vintora/Theme/ThemeStore.h"

#include <QApplication>
#include <QDynamicPropertyChangeEvent>
#include <QStyleFactory>
#include <QWidget>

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

double Look::scale(const QWidget* widget) const
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(actualSizeProperty).toBool())
            return TextScale::actualSize;
    }
    return scale();
}

namespace {

// Restyles a widget when it, or a widget around it, starts keeping actual size.
class ActualSizeWatch : public QObject {
public:
    ActualSizeWatch(QObject* owner, std::function<void()> restyle)
        : QObject(owner)
        , m_restyle(std::move(restyle))
    {
        owner->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::DynamicPropertyChange
            && static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == Look::actualSizeProperty)
            m_restyle();
        return false;
    }

private:
    std::function<void()> m_restyle;
};

} // namespace

void Look::watch(QObject* owner, const std::function<void()>& restyle)
{
    restyle();
    connect(this, &Look::changed, owner, restyle);
    if (owner->isWidgetType())
        new ActualSizeWatch(owner, restyle);
}

void Look::keepActualSize(QWidget* widget)
{
    widget->setProperty(actualSizeProperty, true);
    for (QWidget* inside : widget->findChildren<QWidget*>()) {
        QDynamicPropertyChangeEvent event(actualSizeProperty);
        QCoreApplication::sendEvent(inside, &event);
    }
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
