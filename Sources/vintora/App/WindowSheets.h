#pragma once

#include "VintoraCore/Accounts/AccountSetup.h"
#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/OffloadRecord.h"
#include "VintoraCore/Sites/SiteHealthCheck.h"
#include "vintora/Models/SiteActions.h"
#include "vintora/Models/StartUp.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;
class WindowContext;
struct RenameFolderRequest;
struct TemplateRequestInput;

// The sheets of the main window: account setup, the setup wizard, the import, the offload preview and progress, the
// folder rename, the template apply and the repair of missing folders. `window` is the window they belong to.

// The per-account setup sheet; ends when it has closed.
QCoro::Task<> showAccountSetup(QWidget* window, AccountSetup setup);
// The setup wizard; ends when it has closed, with how.
QCoro::Task<WizardExit> showWizard(QWidget* window);
// The site-health sheet for sites whose folder is missing; nothing when it was closed without a choice.
QCoro::Task<std::optional<HealthResolution>> showSiteHealth(QWidget* window,
                                                            QList<SiteHealthCheck::MissingSite> missing);
// The progress sheet of a drive operation, shown and closed.
void showOffloadProgress(QWidget* window, bool shown);
// The import sheet, with the site named preselected, or none for an empty name; the list is read again after it.
void openImportSheet(WindowContext& commands, const QString& preselect);
bool renameSheetOpen(const QWidget& window);

// The preview of an offload or an archive; confirming goes on with the window's drive actions.
void previewOffload(WindowContext& commands, const Domain& site, OffloadMode mode);
// After a drive folder was renamed, or its rename finished or rolled back: the cached sizes follow the folder to where
// it is now, the reload is recorded when the rename was `done` (else Apache's state is polled), and the list is read
// again.
void folderRenamed(WindowContext& commands, const QString& from, const QString& to, bool done);
// The sheet over a rename of a drive folder, or the finish or roll-back of one; the list is read again after it.
void openRenameSheet(WindowContext& commands, RenameFolderRequest request);
// The preview and apply of a template; after an apply the reload is recorded and the list read again.
void openTemplateSheet(WindowContext& commands, TemplateRequestInput request);
