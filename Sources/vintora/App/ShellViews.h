#pragma once

#include "vintora/App/ShellParts.h"

class MainWindow;

// The shell's parts over the live setup, settings and update views: the terms gate, the settings window with every
// tab, the command-line help, the updater, the drives' database servers and the menu-bar helper. The windows belong
// to `window` and are made when first shown.
ShellParts shellViews(MainWindow& window);
