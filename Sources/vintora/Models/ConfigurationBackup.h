#pragma once

#include "vintora/Controls/Dialogs.h"

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// "vintora-backup-<yyyyMMdd-HHmmss>.json", in local time.
QString suggestedBackupName(const QDateTime& now);

// What the backup flows ask of the core. Both block and throw `Error`.
struct BackupServices {
    std::function<void(const QString& file)> exportBackup;
    // Reads the file and restores its configuration and sites; the notice of a list that cannot go live yet is
    // thrown too, so that a restore that is not live does not pass for one that is.
    std::function<void(const QString& file)> restore;

    static BackupServices live();
};

// `dialogs` must outlive the flows.

// Asks where to write a backup of the sites and the configuration, and writes it. The message of a failure, or
// nothing: after a cancel as after a success, nothing is said.
QCoro::Task<std::optional<QString>> backUpConfiguration(Dialogs* dialogs, BackupServices services, QDateTime now);

// Asks for a backup file and restores it; there is no question beyond the panel. `reload` runs once the restore has
// ended, also after a failure: one that fails after the sites were written leaves them changed, and a window that
// kept its old list would write it back at the next save.
QCoro::Task<std::optional<QString>> restoreConfiguration(Dialogs* dialogs, BackupServices services,
                                                         std::function<void()> reload);
