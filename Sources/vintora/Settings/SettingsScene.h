#pragma once

#include <QWidget>

#include <functional>

// The settings window behind the terms gate, with every tab: `appearance` makes the Appearance tab, and
// `restoreEnded` tells the main window that a restore may have changed the site list on disk.
QWidget* makeSettingsScene(std::function<QWidget*()> appearance, std::function<void()> restoreEnded);

// What the app does once at launch for this part of it: the update checks and the menu-bar helper.
void startUpdatesAndHelper();
