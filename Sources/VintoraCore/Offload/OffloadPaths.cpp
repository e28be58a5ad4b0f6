#include "VintoraCore/Offload/OffloadPaths.h"

#include "VintoraCore/Offload/OffloadError.h"
#include "VintoraCore/Offload/OffloadPages.h"
#include "VintoraCore/Offload/OffloadTransfer.h"
#include "VintoraCore/Records/SitesLock.h"

#include <QFile>

#include <algorithm>

namespace OffloadPaths {

QString standardized(const QString& path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(path);
}

QList<Domain> membersToMove(const Domain& site, const QList<Domain>& sites)
{
    const QString target = standardized(resolved(site.path));
    QList<Domain> members;
    for (const Domain& other : sites) {
        if (standardized(resolved(other.path)) == target)
            members.append(other);
    }
    return siteNamed(members, site.name) ? members : QList<Domain>{site};
}

TransferRoot transferRoot(const Domain& site, const QString& home)
{
    const auto [root, subpath] = SitePaths::transferRoot(site.path, home);
    return {root, subpath};
}

QString restoreRoot(const OffloadRecord& record)
{
    if (!record.docrootSubpath || record.docrootSubpath->isEmpty())
        return record.originalPath;
    const QString original = standardized(record.originalPath);
    const QString ending = u'/' + *record.docrootSubpath;
    if (original.endsWith(ending))
        return original.chopped(ending.size());
    return original;
}

bool isInside(const QString& path, const QString& folder)
{
    const QString base = Domain::normalizedPath(folder);
    if (base == u"/")
        return path.startsWith(u'/');
    return path == base || path.startsWith(base + u'/');
}

void repointVhosts(const QMap<QString, QString>& changes, const ReadSites& sites, const SaveSites& save,
                   const QString& lockFile)
{
    const SitesLock lock(lockFile);
    QList<Domain> changed = sites();
    for (auto change = changes.begin(); change != changes.end(); ++change) {
        Domain* const site = findSite(changed, change.key());
        if (!site)
            throw OffloadError::commandFailed(QStringLiteral("Vhost for '%1' not found.").arg(change.key()));
        site->path = change.value();
    }
    try {
        save(changed);
    } catch (const Error& failure) {
        throw OffloadError::commandFailed(QStringLiteral("Could not update vhost: ") + failure.message());
    }
}

std::unique_ptr<MovingHold> holdWhileMoving(const QStringList& names, const QString& offlineFolder, ReadSites sites,
                                            SaveSites save, QString lockFile)
{
    return std::make_unique<MovingHold>(names, offlineFolder,
                                        [sites = std::move(sites), save = std::move(save),
                                         lockFile = std::move(lockFile)] { repointVhosts({}, sites, save, lockFile); });
}

void endLeftHold(const QStringList& names, const QString& offlineFolder, const ReadSites& sites, const SaveSites& save,
                 const QString& lockFile)
{
    for (const QString& name : names)
        OffloadPages::unmarkMoving(name, offlineFolder);
    repointVhosts({}, sites, save, lockFile);
    for (const QString& name : names)
        OffloadPages::removeMovingNotice(name, offlineFolder);
}

QString serverFolderAside(const QString& destination)
{
    return destination + QStringLiteral("/.vintora-db.removing");
}

void clearServerFolderAside(const QString& destination, const QMap<QString, OffloadRecord>& records)
{
    const QString aside = serverFolderAside(destination);
    QFile idFile(aside + QStringLiteral("/id"));
    if (idFile.open(QIODevice::ReadOnly)) {
        const QString id = QString::fromUtf8(idFile.readAll()).trimmed();
        if (std::any_of(records.begin(), records.end(),
                        [&](const OffloadRecord& record) { return record.dbInstance == id; }))
            return;
    }
    OffloadTransfer::removeAll(aside);
}

} // namespace OffloadPaths
