#include "vintora/Controls/Announcement.h"

#include <QAccessible>
#include <QLabel>

void announce(QWidget& window, const QString& text)
{
    const QString name = QStringLiteral("announcement");
    auto* notice = window.findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
    if (!notice) {
        notice = new QLabel(&window);
        notice->setObjectName(name);
        notice->setTextFormat(Qt::PlainText);
        notice->hide();
    }
    notice->setText(text);
    notice->setAccessibleName(text);
    // Qt has no announcement of its own; screen readers speak the object of an alert by its name.
    QAccessibleEvent event(notice, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}
