#include "vintora/Settings/MessageStrip.h"

#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QHBoxLayout>
#include <QLabel>

MessageStrip::MessageStrip(QWidget* parent)
    : QWidget(parent)
    , m_symbol(new QLabel)
    , m_text(new QLabel)
{
    setObjectName(QStringLiteral("MessageStrip"));
    setAttribute(Qt::WA_StyledBackground);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_symbol);
    layout->addWidget(m_text, 1);
    Look::shared().watch(this, [this] { restyle(); });
    hide();
}

void MessageStrip::show(const QString& text, bool isError)
{
    m_text->setText(text);
    m_isError = isError;
    restyle();
    QWidget::show();
}

QString MessageStrip::text() const
{
    return m_text->text();
}

void MessageStrip::restyle()
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    const QColor colour = m_isError ? theme.statusError() : theme.primaryText();
    const TextLook font{.style = TextStyle::caption, .monospaced = true};
    const int padding = look.rem(5);
    layout()->setContentsMargins(padding, padding, padding, padding);
    m_text->setFont(look.font(font));
    setStyleSheet(QStringLiteral("#MessageStrip { background: %1; border-radius: 4px; } QLabel { color: %2; }")
                      .arg(theme.colour(ThemeToken::fieldBg).name(QColor::HexArgb), colour.name(QColor::HexArgb)));
    m_symbol->setPixmap(Icons::pixmap(m_isError ? u"exclamationmark.triangle" : u"checkmark.circle", colour,
                                      QFontMetrics(look.font(font)).height(), devicePixelRatioF()));
}
