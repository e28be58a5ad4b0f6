#pragma once

#include "VintoraCore/Sites/BackupManager.h"
#include "vintora/App/AppShell.h"
#include "vintora/App/WindowViews.h"
#include "vintora/MainWindow/MainWindow.h"
#include "vintora/Models/SiteSaves.h"

// The app's windows over the live services, as the program starts them: the main window with its one queue of
// saves and the views it shows, and the shell around it. The automatic backups go last, once the backups of the last
// saves have ended.
class AppWindows {
public:
    AppWindows();

    // Shows the main window and runs the launch work.
    void start();

    MainWindow& window() { return m_window; }
    SiteSaves& saves() { return m_saves; }
    AppShell& shell() { return m_shell; }

private:
    AutomaticBackups m_backups;
    SiteSaves m_saves;
    MainWindow m_window;
    WindowViews* m_views;
    AppShell m_shell;
};
