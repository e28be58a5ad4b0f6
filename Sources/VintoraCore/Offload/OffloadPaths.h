#pragma once

#include "VintoraCore/Databases/SitePaths.h"
#include "VintoraCore/Offload/MovingHold.h"
#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/OffloadRecord.h"
#include "VintoraCore/Support/Error.h"

#include <QDir>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

// The folder rules that the offload, the restore and the drive work share. The engine moves folders, not sites:
// sites that share a document root move together, and a document root that is a web-root folder ("public", "web",
// ...) of a project moves with the whole project.
//
// To standardise a path is to drop ".", ".." and extra slashes without looking at the disk; to resolve it is to
// follow its symbolic links as well.
namespace OffloadPaths {

// The folder that is moved, and the document root's path inside it (empty when they are one).
struct TransferRoot {
    QString root;
    QString subpath;

    bool operator==(const TransferRoot&) const = default;
};

QString standardized(const QString& path);

using SitePaths::resolved;

// The sites of `sites` (the saved list, in its order) whose folders resolve to the same folder as `site`'s. Just
// `site` when the saved list does not hold it under that folder.
QList<Domain> membersToMove(const Domain& site, const QList<Domain>& sites);

// A project under ~/Sites moves as its first folder there; elsewhere a web-root folder moves with its parent.
TransferRoot transferRoot(const Domain& site, const QString& home = QDir::homePath());

// The local folder that a record's moved folder goes back to.
QString restoreRoot(const OffloadRecord& record);

// Whether `path` is `folder` or lies below it; `folder` is normalised, and a sibling that merely starts alike is not in
// it.
bool isInside(const QString& path, const QString& folder);

// Points the named sites at new document roots in one save that restarts Apache. The sites lock in `lockFile` is held
// from the read of the list to the end of the save, so that a site another program saves meanwhile is kept. A name
// that the list lacks fails before anything is saved; a failed save is thrown as "Could not update vhost: ...".
using ReadSites = std::function<QList<Domain>()>;
using SaveSites = std::function<void(const QList<Domain>& sites)>;
void repointVhosts(const QMap<QString, QString>& changes, const ReadSites& sites, const SaveSites& save,
                   const QString& lockFile);

// Keeps `names` from writing while their data moves: their servers render the moving notice once the list is saved
// as it is, by `repointVhosts` without a change.
std::unique_ptr<MovingHold> holdWhileMoving(const QStringList& names, const QString& offlineFolder, ReadSites sites,
                                            SaveSites save, QString lockFile);
// Ends a hold on `names` that no run owns any more, as a run killed before it saved its records leaves one: the mark
// goes, the list is saved as it is, and the page goes once that save went through. Only under the drive-operation
// lock, which a running move holds until it has ended its own hold.
void endLeftHold(const QStringList& names, const QString& offlineFolder, const ReadSites& sites, const SaveSites& save,
                 const QString& lockFile);

// Where a restore moves the drive server's folder of `destination` to delete it.
QString serverFolderAside(const QString& destination);
// Deletes what a restore killed in that deletion left aside: its server had stopped, and the records named it no
// more. A folder whose id a record names is kept. Only under the drive-operation lock.
void clearServerFolderAside(const QString& destination, const QMap<QString, OffloadRecord>& records);

} // namespace OffloadPaths
