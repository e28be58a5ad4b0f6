#pragma once

#include "VintoraCore/Sites/BackupManager.h"
#include "vintora/App/AppShell.h"
#include "vintora/App/WindowCommands.h"
#include "vintora/App/WindowViews.h"
#include "vintora/MainWindow/MainWindow.h"
#include "vintora/Models/SiteListModel.h"
#include "vintora/Models/SiteSaves.h"
#include "vintora/Models/SiteSizeStore.h"

// The app's windows over the live services, as the program starts them: the site list, its one queue of saves and
// the sizes of its sites; the main window over them, the commands that its signals lead to and the views it shows;
// and the shell around it. The automatic backups go last, once the backups of the last
// saves have ended.
class AppWindows {
public:
    AppWindows();

    // Shows the main window and runs the launch work.
    void start();

    MainWindow& window() { return m_window; }
    SiteSaves& saves() { return m_saves; }
    SiteListModel& sites() { return m_sites; }
    WindowCommands& commands() { return *m_commands; }
    AppShell& shell() { return m_shell; }

private:
    AutomaticBackups m_backups;
    SiteSaves m_saves;
    SiteListModel m_sites;
    // The first read of the list, which runs while the window is built.
    QCoro::Task<> m_firstRead;
    SiteSizeStore m_sizes;
    MainWindow m_window;
    WindowCommands* m_commands;
    WindowViews* m_views;
    AppShell m_shell;
};
