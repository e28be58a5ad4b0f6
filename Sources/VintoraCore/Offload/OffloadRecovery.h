#pragma once

#include "VintoraCore/Offload/OffloadManager.h"
#include "VintoraCore/Offload/OffloadMetadata.h"
#include "VintoraCore/Offload/OffloadServices.h"
#include "VintoraCore/Offload/SiteLinkSync.h"
#include "VintoraCore/Support/CommandRunning.h"

#include <QDir>
#include <QString>

#include <optional>

// The drive's offload.json may have been changed since the offload, so nothing in it is used before every field has
// been checked; and the records that it allows to rebuild, or that a restore by hand lets go.
namespace OffloadRecovery {

// The first field that may not be used, as "dump folder of shop.test"; nothing when all are fine. A folder to
// restore into that is "/", the home folder or one above it counts as unusable too.
std::optional<QString> metadataProblem(const OffloadMetadata& metadata, const QString& home = QDir::homePath());
// Throws `OffloadError::commandFailed` naming the problem.
void requireUsable(const OffloadMetadata& metadata, const QString& home = QDir::homePath());

struct Setting {
    OffloadManager* manager = nullptr;
    OffloadDatabases* databases = nullptr;
    QString home = QDir::homePath();
    SiteLinkSyncOptions links;
};

// The sentence for a site that the saved list serves from the copy in an offload folder whose offload.json names it,
// while no record does: a switch cut short before it was recorded, or records lost since. Its database may still be
// the Mac's, so the sentence points to the recovery and warns against dropping either copy. Nothing otherwise.
std::optional<QString> unrecordedCopy(const Domain& site, const QMap<QString, OffloadRecord>& records);

// Whether the record's archive offload was cut short before it emptied the project folder, which then still holds
// every entry of the archive and is the site's copy. False when the archive cannot be read, as on a drive that is not
// connected.
bool archiveUnfinished(const OffloadRecord& record, CommandRunning& runner = ShellRunner::shared());
// The sentence that says so, naming the site or its group, and the restore that keeps the Mac's copy.
QString unfinishedArchiveNote(const OffloadRecord& record);

// Rebuilds the records of every site in the offload folder `folder` from its offload.json, replacing records of the
// same names, writes their offline notices and links them. Copies no file.
void recoverOffload(const Setting& setting, const QString& folder);

// Forgets a site that was brought back by hand, and the rest of its group: the link, placeholder and notice go, and
// the drive server stops when no record uses it any more. The drive's copy is left as it is.
void markManuallyRestored(const Setting& setting, const QString& site);

} // namespace OffloadRecovery
