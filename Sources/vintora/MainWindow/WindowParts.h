#pragma once

#include "VintoraCore/Accounts/AccountSetup.h"
#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/FolderRenameJournal.h"
#include "VintoraCore/Sites/SiteHealthCheck.h"
#include "vintora/Models/SiteActions.h"
#include "vintora/Models/StartUp.h"

#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

// The sheets and services that the forms, setup and detail views bring to the main window. Each may stay empty:
// the window then opens nothing for it, so that it works, and can be tested, without them. `window` is the window
// that the sheet belongs to.
struct WindowParts {
    // The per-account setup sheet; ends when it has closed.
    std::function<QCoro::Task<>(QWidget* window, AccountSetup setup)> accountSetup;
    // The setup wizard; ends when it has closed, with how.
    std::function<QCoro::Task<WizardExit>(QWidget* window)> wizard;
    std::function<void(QWidget* window)> addSite;
    std::function<void(QWidget* window, Domain site)> editSite;
    // The import sheet, with the site named preselected, or none for an empty name.
    std::function<void(QWidget* window, QString preselect)> importSites;
    // The offload preview, which goes on with `MainWindow::drives()`.
    std::function<void(QWidget* window, Domain site)> offload;
    // The progress sheet of a drive operation, shown and closed.
    std::function<void(QWidget* window, bool shown)> offloadProgress;
    std::function<void(QWidget* window, FolderRenameJournal journal, FolderRenameJournal::Direction direction)>
        resumeRename;
    std::function<bool()> renameSheetOpen;
    // The site-health sheet for sites whose folder is missing; nothing when it was closed without a choice.
    std::function<QCoro::Task<std::optional<HealthResolution>>(QWidget* window,
                                                               QList<SiteHealthCheck::MissingSite> missing)>
        siteHealth;
    // Polling the mail catcher, once per process.
    std::function<void()> startMailPolling;
    // Deletes the caught mail of every site outside `survivors`; an empty set deletes nothing.
    std::function<void(const QSet<QString>& survivors)> cleanUpMail;
    // The setup steps still missing, behind the setup banner.
    std::function<void()> refreshStackStatus;
    std::function<void(const QList<Domain>& domains)> recalculateSizes;
};
