#include "vintora-helper/Views/StatusItem.h"

#include "VintoraCore/Databases/MainRunLoop.h"
#include "vintora-helper/Views/HelperIcons.h"

#include <QCursor>

StatusItem::StatusItem(HelperController& controller, MenuView::Choices choices, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_choices(std::move(choices))
{
    m_menu.setAccessibleName(QStringLiteral("Vintora drives"));
    MainRunLoop::holdWhileOpen(m_menu);
    connect(&m_menu, &QMenu::aboutToShow, this, &StatusItem::rebuild);
    connect(&m_controller, &HelperController::attentionChanged, this, &StatusItem::showAttention);
    // The menu hangs from the item, as a menu-bar menu does.
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason) {
        const QRect item = m_icon.geometry();
        m_menu.popup(item.isValid() ? item.bottomLeft() + QPoint(0, 1) : QCursor::pos());
    });
    showAttention(m_controller.needsAttention());
    m_icon.show();
}

void StatusItem::rebuild()
{
    MenuView::fill(m_menu, m_controller.menuRows(), m_choices);
}

void StatusItem::showAttention(bool shown)
{
    m_icon.setIcon(HelperIcons::statusIcon(m_menu.palette().color(QPalette::WindowText), shown));
    m_icon.setToolTip(shown ? StatusMenu::attentionTip : QString());
}
