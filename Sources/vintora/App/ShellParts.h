#pragma once

#include <functional>

class QWidget;

// What the setup, settings and update parts of the app bring to the shell. Each may stay empty: its menu item is
// then disabled, or its launch step skipped.
struct ShellParts {
    // The terms of use, shown in the main window in place of its content until they are accepted; the gate calls
    // `accepted` once, after it has recorded the acceptance.
    std::function<QWidget*(std::function<void()> accepted)> termsGate;
    std::function<void()> showSettings;
    std::function<void()> showCommandLineHelp;
    std::function<bool()> canCheckForUpdates;
    std::function<void()> checkForUpdates;
    // At launch: the app's own handling of drives, and the menu-bar helper registered, current and running.
    std::function<void()> startDriveHandling;
    std::function<void()> ensureHelperRunning;
};
