#pragma once

#include "vintora/App/WindowCommands.h"
#include "vintora/MainWindow/MainWindow.h"
#include "vintora/Models/SiteListModel.h"
#include "vintora/Models/SiteSaves.h"
#include "vintora/Models/SiteSizeStore.h"

#include <QCoreApplication>
#include <QDialog>
#include <QString>
#include <QThreadPool>

// The main window over `files` as the app wires it: the list, the saves, and the commands that the window's signals
// lead to, with sizes that `sizes` measures.
struct CommandedWindow {
    explicit CommandedWindow(SiteFiles& files, SiteSizeStore::Services sizeServices = SiteSizeStore::Services::live())
        : saves(files)
        , sites(files)
        , sizes(std::move(sizeServices))
        , window(sites)
        , commands(*new WindowCommands(window, sites, saves, sizes))
    {
    }
    ~CommandedWindow()
    {
        // A sheet still open closes as its user would close it, so that the flow waiting on it ends.
        for (QDialog* sheet : window.findChildren<QDialog*>())
            if (sheet->isVisible())
                sheet->reject();
        QCoreApplication::processEvents();
        // The list may still be read in the background, from files that outlive this window.
        QThreadPool::globalInstance()->waitForDone();
    }
    CommandedWindow(const CommandedWindow&) = delete;
    CommandedWindow& operator=(const CommandedWindow&) = delete;

    SiteSaves saves;
    SiteListModel sites;
    SiteSizeStore sizes;
    MainWindow window;
    WindowCommands& commands;
};
