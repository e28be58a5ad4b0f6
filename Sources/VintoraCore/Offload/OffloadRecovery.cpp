/*
 * Checks an offload folder's offload.json field by field and turns it back into records, one for
 * each site it names, or lets such records go after a restore by hand. `entriesOf` flattens a lone
 * site and a group into one list that the check, the rebuild and the search for an unrecorded copy
 * share. `recoverOffload` validates before it saves, and saves before it writes notices and links;
 * `markManuallyRestored` drops the records first and then clears what stood in for the sites. Both
 * stop at the start while a rename is held or the records file cannot be read.
 */
#include "VintoraCore/Offload/OffloadRecovery.h"

#include "VintoraCore/Databases/MySQLClient.h"
#include "VintoraCore/Offload/OffloadError.h"
#include "VintoraCore/Offload/OffloadPages.h"
#include "VintoraCore/Offload/OffloadPaths.h"
#include "VintoraCore/Offload/OffloadTransfer.h"
#include "VintoraCore/Sites/SiteLink.h"
#include "VintoraCore/Support/Quoting.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// For values that become one component of a path: a slash, "." or ".." would lead out of the
// folder they are joined to.
bool isPlainName(const QString& text)
{
    return !text.isEmpty() && text != u"." && text != u".." && !text.contains(u'/')
           && !Domain::hasUnsafeCharacter(text);
}

// Looks at whole components, so "a/../b" is caught while "a/..b" passes.
bool hasDotComponent(const QString& path)
{
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    return parts.contains(QStringLiteral(".")) || parts.contains(QStringLiteral(".."));
}

bool isAbsolutePath(const QString& text)
{
    return text.startsWith(u'/') && !Domain::hasUnsafeCharacter(text) && !hasDotComponent(text);
}

// "shop.test" and "a" pass; "-shop.test", "shop." and "a..b" do not. The shape is anchored with \A
// and \z because $ would also accept a name that ends in a newline.
bool isSiteName(const QString& name)
{
    static const QRegularExpression shape(QStringLiteral("\\A[A-Za-z0-9_]([A-Za-z0-9._-]*[A-Za-z0-9_])?\\z"));
    return name.size() <= 253 && !name.contains(QStringLiteral("..")) && shape.match(name).hasMatch();
}

// A copy unpacked over "/" or the home folder would bury the Mac's own files under the drive's.
bool isRestorableFolder(const OffloadRecord& entry, const QString& home)
{
    // Both sides are normalized before they are compared. With the home folder "/Users/me", a root
    // of "/Users" or "/Users/me" is refused and "/Users/me/Sites/shop" is accepted.
    const QString root = Domain::normalizedPath(OffloadPaths::restoreRoot(entry));
    return root != u"/" && !OffloadPaths::isInside(Domain::normalizedPath(home), root);
}

// The fields that differ from site to site within one offload. `entriesOf` fills them by position,
// so a reordering here has to be repeated there.
struct Entry {
    QString name;
    QString originalPath;
    std::optional<QString> database;
    std::optional<QString> dumpFolder;
    std::optional<QString> dumpFileName;
};

// The list has at least one entry: without members, or with an empty member list, the top-level
// fields stand for the one site.
QList<Entry> entriesOf(const OffloadMetadata& metadata)
{
    if (metadata.members && !metadata.members->isEmpty()) {
        QList<Entry> entries;
        for (const GroupMember& member : *metadata.members)
            entries.append({member.name, member.originalPath, member.database, member.dumpFolder, member.dumpFileName});
        return entries;
    }
    return {{metadata.name, metadata.originalPath, metadata.database, metadata.dumpFolder, metadata.dumpFileName}};
}

// Every record of a group shares the folder, archive, mode, database server and date; the name,
// original path, database and dump come from its own entry.
QList<OffloadRecord> recordsOf(const OffloadMetadata& metadata, const QString& folder, const QDateTime& date)
{
    // Uses the same test as `entriesOf`, so a lone site's record gets no group name even when the
    // metadata carries one.
    const bool group = metadata.members && !metadata.members->isEmpty();
    QList<OffloadRecord> records;
    for (const Entry& entry : entriesOf(metadata))
        records.append({.domainName = entry.name,
                        .originalPath = entry.originalPath,
                        .offloadPath = folder,
                        .database = entry.database,
                        .dumpFolder = entry.dumpFolder,
                        .dumpFileName = entry.dumpFileName,
                        .filesArchive = metadata.filesArchive,
                        .offloadDate = date,
                        .mode = metadata.mode,
                        .dbInstance = metadata.dbInstance,
                        .dbDataDir = metadata.dbDataDir,
                        .groupName = group ? metadata.groupName : std::nullopt,
                        .docrootSubpath = metadata.docrootSubpath});
    return records;
}

// Called before anything is read or changed: saving over a records file that could not be read
// would lose what it holds.
void requireNothingHolds(const OffloadManager& manager)
{
    if (const auto held = manager.renameJournal().holdMessage())
        throw OffloadError::commandFailed(*held);
    if (const auto unreadable = OffloadRecords::unreadable(manager.recordsFile()))
        throw OffloadError::commandFailed(*unreadable);
}

} // namespace

namespace OffloadRecovery {

// Returns at the first bad field. The entries are checked first, then the top-level fields again,
// because with a group the entries come from the members and the loop does not see the top-level
// ones.
std::optional<QString> metadataProblem(const OffloadMetadata& metadata, const QString& home)
{
    for (const Entry& entry : entriesOf(metadata)) {
        if (!isSiteName(entry.name))
            return QStringLiteral("site name '%1'").arg(entry.name);
        // A record with just the fields that place the folder, so that `restoreRoot` yields the
        // same folder here as it will for the rebuilt record.
        const OffloadRecord root{.originalPath = entry.originalPath, .docrootSubpath = metadata.docrootSubpath};
        if (!isAbsolutePath(entry.originalPath) || !isRestorableFolder(root, home))
            return QStringLiteral("folder of ") + entry.name;
        if (entry.database && !MySQLClient::isValidIdentifier(*entry.database))
            return QStringLiteral("database of ") + entry.name;
        if (entry.dumpFolder && !isPlainName(*entry.dumpFolder))
            return QStringLiteral("dump folder of ") + entry.name;
        if (entry.dumpFileName && !isPlainName(*entry.dumpFileName))
            return QStringLiteral("dump file of ") + entry.name;
    }
    if (!isPlainName(metadata.name) || (metadata.groupName && !isPlainName(*metadata.groupName)))
        return QStringLiteral("project name");
    if (!isAbsolutePath(metadata.originalPath))
        return QStringLiteral("project folder");
    if (metadata.database && !MySQLClient::isValidIdentifier(*metadata.database))
        return QStringLiteral("database name");
    // Exactly eight lowercase hex digits: "0a1b2c3d" passes, "0A1B2C3D" and "0a1b2c3" do not.
    static const QRegularExpression serverID(QStringLiteral("\\A[0-9a-f]{8}\\z"));
    if (metadata.dbInstance && !serverID.match(*metadata.dbInstance).hasMatch())
        return QStringLiteral("database server id");
    if (metadata.dbDataDir && !isAbsolutePath(*metadata.dbDataDir))
        return QStringLiteral("database folder");
    // A missing or empty subpath is fine, and so is "public/web"; "/public" and "../other" are
    // refused, since the path has to stay below the project folder.
    if (const auto& subpath = metadata.docrootSubpath;
        subpath && !subpath->isEmpty()
        && (subpath->startsWith(u'/') || hasDotComponent(*subpath) || Domain::hasUnsafeCharacter(*subpath)))
        return QStringLiteral("web folder");
    for (const auto& name : {metadata.filesArchive, metadata.dumpFolder, metadata.dumpFileName}) {
        if (name && !isPlainName(*name))
            return QStringLiteral("file name '%1'").arg(*name);
    }
    return std::nullopt;
}

void requireUsable(const OffloadMetadata& metadata, const QString& home)
{
    if (const auto problem = metadataProblem(metadata, home))
        throw OffloadError::commandFailed(
            QStringLiteral("offload.json was not used, its %1 is not valid. Was the drive modified?").arg(*problem));
}

std::optional<QString> unrecordedCopy(const Domain& site, const QMap<QString, OffloadRecord>& records)
{
    if (records.contains(site.name))
        return std::nullopt;
    // The copy is "<offload folder>/site", with the document root at or below it.
    for (QString path = Domain::normalizedPath(site.path); path.count(u'/') > 1; path = QFileInfo(path).path()) {
        // A project may have a folder of its own called "site", so a match without fitting
        // metadata continues the climb instead of ending it.
        if (QFileInfo(path).fileName() != u"site")
            continue;
        const QString folder = QFileInfo(path).path();
        const auto metadata = OffloadMetadata::read(folder);
        if (!metadata)
            continue;
        const auto names = entriesOf(*metadata);
        // Metadata that names other sites says nothing about this one.
        if (std::none_of(names.begin(), names.end(), [&](const Entry& entry) { return entry.name == site.name; }))
            continue;
        return QStringLiteral("%1 is served from %2, an offload that no record on this Mac names, perhaps one that "
                              "was cut short. Its database may still be the Mac's: drop neither copy. Adopt it with "
                              "`vnta recover-offload %3`, then restore it with `vnta restore-site %1`.")
            .arg(site.name, folder, shellQuoted(folder));
    }
    return std::nullopt;
}

// Compares by entry name through `holdsEveryEntry`: a project folder that has lost even one
// archived entry counts as emptied, or at least begun.
bool archiveUnfinished(const OffloadRecord& record, CommandRunning& runner)
{
    if (record.mode != OffloadMode::archive || !record.filesArchive)
        return false;
    try {
        return OffloadTransfer(runner).holdsEveryEntry(record.offloadPath + u'/' + *record.filesArchive,
                                                       OffloadPaths::restoreRoot(record));
    } catch (const Error&) {
        // An archive that cannot be listed proves nothing, so the answer is the same as for a
        // finished offload.
        return false;
    }
}

// The sentence speaks of the whole group when there is one, but the command takes a site name,
// hence the two different values.
QString unfinishedArchiveNote(const OffloadRecord& record)
{
    return QStringLiteral("The archive of %1 was never finished: its project folder was not emptied, so the files on "
                          "the Mac, and its databases where the Mac still has them, are the site's. Delete none of "
                          "them; `vnta restore-site %2` keeps them as they are.")
        .arg(record.groupName.value_or(record.domainName), record.domainName);
}

// The order matters: the metadata is validated before any of it is used, `dbDataDir` is corrected
// before the records are built from it, and the records are saved before the links are synced from
// `manager.records()`.
void recoverOffload(const Setting& setting, const QString& folder)
{
    OffloadManager& manager = *setting.manager;
    requireNothingHolds(manager);
    const QString path = Domain::normalizedPath(folder);
    auto metadata = OffloadMetadata::read(path);
    if (!metadata)
        throw OffloadError::metadataNotFound();
    requireUsable(*metadata, setting.home);
    // The folder's own path goes into every record as `offloadPath`, and `requireUsable` has not
    // looked at it, because it is not part of the metadata.
    if (!path.startsWith(u'/') || Domain::hasUnsafeCharacter(path))
        throw OffloadError::commandFailed(
            QStringLiteral("The folder '%1' cannot be used: pick one without quotes or backslashes.").arg(path));

    // The drive or its folder may have been renamed since the offload; the server's data then lies beside the folder
    // as it is named now.
    const QString shared = QFileInfo(path).path() + QStringLiteral("/.vintora-db");
    // The data folder is replaced only when the id file beside the offload folder matches the
    // metadata. For "/Volumes/New/shop" that file is "/Volumes/New/.vintora-db/id"; when it is
    // missing or holds another id, the path from offload.json stays.
    if (metadata->dbInstance) {
        QFile id(shared + QStringLiteral("/id"));
        if (id.open(QIODevice::ReadOnly) && QString::fromUtf8(id.readAll()).trimmed() == *metadata->dbInstance)
            metadata->dbDataDir = shared + QStringLiteral("/data");
    }

    // The metadata keeps a day without a time, so the record gets midnight of that day; a date
    // that does not parse falls back to now.
    QDateTime date = QDateTime(QDate::fromString(metadata->offloadDate, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    if (!date.isValid())
        date = QDateTime::currentDateTime();
    const QList<OffloadRecord> recovered = recordsOf(*metadata, path, date);

    // All sites of the group go in with one update, so no save holds just a part of the group.
    manager.updateRecords([&](QMap<QString, OffloadRecord>& records) {
        for (const OffloadRecord& record : recovered)
            records.insert(record.domainName, record);
    });
    for (const OffloadRecord& record : recovered)
        OffloadPages::writeOfflineNotice(record, manager.offlineFolder());
    syncSiteLinks(manager.records(), manager.renameJournal(), setting.links);
}

// A site without a record is left alone, which makes a second call harmless.
void markManuallyRestored(const Setting& setting, const QString& site)
{
    OffloadManager& manager = *setting.manager;
    requireNothingHolds(manager);
    // Another process may have changed the records since this manager read them, so they are
    // loaded again before the group is worked out.
    manager.reloadState();
    const auto records = manager.records();
    if (!records.contains(site))
        return;
    const OffloadRecord record = records[site];
    // Collected before the update, since the records that tie the group together are gone after
    // it.
    const QList<OffloadRecord> group = manager.groupRecords(record);
    manager.updateRecords([&](QMap<QString, OffloadRecord>& stored) {
        for (const OffloadRecord& member : group)
            stored.remove(member.domainName);
    });
    for (const OffloadRecord& member : group) {
        SiteLink::remove(OffloadPaths::restoreRoot(member), member.offloadPath + QStringLiteral("/site"));
        OffloadPages::removePlaceholder(member.originalPath);
        OffloadPages::removeOfflineNotice(member.domainName, manager.offlineFolder());
    }
    // Read again after the removal, so the group's own records do not count as users. The server
    // is retired only when no other record, of whatever site, carries its id.
    const auto left = manager.records();
    if (record.dbInstance && std::none_of(left.begin(), left.end(), [&](const OffloadRecord& other) {
            return other.dbInstance == record.dbInstance;
        }))
        setting.databases->retireDriveServer(*record.dbInstance);
}

} // namespace OffloadRecovery
