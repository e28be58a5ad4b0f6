/*
 * Keeps the full text apart from the shown one and shortens it again on each new text, resize or
 * font change.
 */
#include "vintora/Controls/ElidingLabel.h"

#include <QEvent>

ElidingLabel::ElidingLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // Ignoring the width hint lets a layout make the label narrower than its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidingLabel::setFullText(const QString& text)
{
    m_fullText = text;
    setToolTip(text.toHtmlEscaped());
    setAccessibleName(text);
    elide();
}

QSize ElidingLabel::minimumSizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3, QLabel::minimumSizeHint().height()};
}

void ElidingLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidingLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidingLabel::elide()
{
    // Starts from m_fullText, not the shown text, so a wider label regains what was cut.
    setText(fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, width()));
}
