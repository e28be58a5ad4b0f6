#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/OffloadRecord.h"

class MainWindow;
class SiteSaves;
class SiteSizeStore;
struct RenameFolderRequest;
struct TemplateRequestInput;

// The sheets that the window opens through its parts: account setup, the setup wizard, the new-site and edit forms,
// the import, the offload preview and progress, the folder rename and the repair of missing folders. The parts for
// the panes (mail, stack status, sizes) are the views' own.
void addWindowSheets(MainWindow& window, SiteSaves& saves, SiteSizeStore& sizes);

// The preview of an offload or an archive; confirming goes on with the window's drive actions.
void previewOffload(MainWindow& window, const Domain& site, OffloadMode mode);
// After a drive folder was renamed, or its rename finished or rolled back: the cached sizes follow the folder to where
// it is now, the reload is recorded when the rename was `done` (else Apache's state is polled), and the list is read
// again.
void folderRenamed(MainWindow& window, SiteSizeStore& sizes, const QString& from, const QString& to, bool done);
// The sheet over a rename of a drive folder, or the finish or roll-back of one; the list is read again after it.
void openRenameSheet(MainWindow& window, SiteSizeStore& sizes, RenameFolderRequest request);
// The preview and apply of a template; after an apply the reload is recorded and the list read again.
void openTemplateSheet(MainWindow& window, TemplateRequestInput request);
