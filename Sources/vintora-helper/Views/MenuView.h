#pragma once

#include "vintora-helper/Flows/StatusMenu.h"
#include "vintora-helper/Views/RecentSiteRow.h"

#include <QList>
#include <QMenu>

#include <functional>

// Draws the status menu's rows into a menu, and tells what the user chose.
namespace MenuView {

struct Choices {
    std::function<void(const MenuRow& row)> chose;
    RecentSiteRow::Actions recentSite;
};

// Empties `menu` and fills it with `rows`.
void fill(QMenu& menu, const QList<MenuRow>& rows, const Choices& choices);

// A title as a menu shows it: an ampersand would otherwise mark a shortcut.
QString shownTitle(const QString& title);

} // namespace MenuView
