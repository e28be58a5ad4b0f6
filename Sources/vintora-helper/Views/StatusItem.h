#pragma once

#include "vintora-helper/Flows/HelperController.h"
#include "vintora-helper/Views/MenuView.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

// The helper's item in the menu bar: the stack symbol with its attention dot and tooltip, and the menu that is
// built afresh from the controller's rows each time it opens. The menu is popped up here rather than handed to the
// tray, whose menus on some desktops leave out rows that are widgets.
class StatusItem : public QObject {
    Q_OBJECT

public:
    StatusItem(HelperController& controller, MenuView::Choices choices, QObject* parent = nullptr);

    QMenu& menu() { return m_menu; }
    const QSystemTrayIcon& icon() const { return m_icon; }
    // Fills the menu as it opens.
    void rebuild();

private:
    void showAttention(bool shown);

    HelperController& m_controller;
    MenuView::Choices m_choices;
    QSystemTrayIcon m_icon;
    QMenu m_menu;
};
