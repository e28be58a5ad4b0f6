#include "VintoraCore/Offload/OffloadPaths.h"

#include "VintoraCore/Offload/OffloadError.h"
#include "VintoraCore/Records/SitesLock.h"
#include "VintoraCore/Sites/MultisiteDetector.h"
#include "VintoraCore/Support/ConfigText.h"

#include <QFileInfo>

#include <cstdlib>

namespace {

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

namespace OffloadPaths {

QString standardized(const QString& path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(path);
}

QString resolved(const QString& path)
{
    QString current = standardized(path);
    if (current == u"/")
        return path;
    QString suffix;
    while (!current.isEmpty() && current != u"/") {
        if (const auto real = realPath(current))
            return *real + suffix;
        const qsizetype slash = current.lastIndexOf(u'/');
        suffix.prepend(u'/' + current.mid(slash + 1));
        current = slash <= 0 ? (slash == 0 ? QStringLiteral("/") : QString()) : current.left(slash);
    }
    return path;
}

QList<Domain> membersToMove(const Domain& site, const QList<Domain>& sites)
{
    const QString target = standardized(resolved(site.path));
    QList<Domain> members;
    for (const Domain& other : sites) {
        if (standardized(resolved(other.path)) == target)
            members.append(other);
    }
    const bool holdsSite =
        std::any_of(members.begin(), members.end(), [&](const Domain& member) { return member.name == site.name; });
    return holdsSite ? members : QList<Domain>{site};
}

TransferRoot transferRoot(const Domain& site, const QString& home)
{
    const QString root = standardized(site.path);
    const QString sites = home + QStringLiteral("/Sites");
    if (root.startsWith(sites + u'/')) {
        const QStringList pieces = root.mid(sites.size() + 1).split(u'/', Qt::SkipEmptyParts);
        if (pieces.size() < 2)
            return {root, {}};
        return {sites + u'/' + pieces.first(), pieces.mid(1).join(u'/')};
    }
    const QString parent = parentOf(root);
    const QString last = root.mid(root.lastIndexOf(u'/') + 1);
    if (MultisiteDetector::webRootNames().contains(last.toLower()) && parent != standardized(home) && parent != u"/")
        return {parent, last};
    return {root, {}};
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
        const auto site = std::find_if(changed.begin(), changed.end(),
                                       [&](const Domain& domain) { return domain.name == change.key(); });
        if (site == changed.end())
            throw OffloadError::commandFailed(QStringLiteral("Vhost for '%1' not found.").arg(change.key()));
        site->path = change.value();
    }
    try {
        save(changed);
    } catch (const Error& failure) {
        throw OffloadError::commandFailed(QStringLiteral("Could not update vhost: ") + failure.message());
    }
}

} // namespace OffloadPaths
