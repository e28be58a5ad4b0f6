#include "VintoraCore/Offload/RestoreProcedure.h"

#include "VintoraCore/Databases/DatabaseDump.h"
#include "VintoraCore/Databases/MySQLClient.h"
#include "VintoraCore/Offload/MovingHold.h"
#include "VintoraCore/Offload/OffloadError.h"
#include "VintoraCore/Offload/OffloadMetadata.h"
#include "VintoraCore/Offload/OffloadPages.h"
#include "VintoraCore/Offload/OffloadPaths.h"
#include "VintoraCore/Offload/OffloadRecovery.h"
#include "VintoraCore/Records/DriveOperationLock.h"
#include "VintoraCore/Records/MovingSites.h"
#include "VintoraCore/Sites/SiteLink.h"
#include "VintoraCore/Support/CommandFailed.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

struct DatabaseEntry {
    QString name;
    std::optional<QString> dumpFolder;
    std::optional<QString> dumpFile;
    // The Mac's server has it already and the drive has nothing to bring back: it is left as it is.
    bool keepLocal = false;
};

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void ignoring(const std::function<void()>& work)
{
    ignoringFailure("the site is restored; what the drive keeps only takes space", work);
}

// Moved aside whole before it is deleted: a run killed meanwhile must not leave a data folder that no server starts
// from where the next offload to this drive would take it up.
void removeServerFolder(const QString& destination)
{
    const QString aside = OffloadPaths::serverFolderAside(destination);
    const QString folder = destination + QStringLiteral("/.vintora-db");
    if (std::rename(QFile::encodeName(folder).constData(), QFile::encodeName(aside).constData()) == 0)
        OffloadTransfer::removeAll(aside);
}

} // namespace

struct RestoreProcedure::Run {
    Domain site;
    OffloadRecord record;
    QList<OffloadRecord> members;
    QString label;
    QString offloadFolder;
    OffloadMetadata metadata;
    QString restoreRoot;
    QList<DatabaseEntry> databases;
    std::optional<QString> serverID;
    bool serverStarted = false;
    // The databases that this run created on the Mac, by copying or importing them.
    QStringList madeLocal;
    // An archive whose project folder was never emptied: the Mac's copy is the site's, and stays as it is.
    bool unfinishedArchive = false;
    std::unique_ptr<MovingHold> hold;
    // The drive's tables as the copy back found them; the sites write nothing there while they are held.
    QMap<QString, QMap<QString, QString>> checksums;

    bool external() const { return record.mode == OffloadMode::external; }
    QString driveCopy() const { return offloadFolder + QStringLiteral("/site"); }
    QString dumpOf(const DatabaseEntry& entry) const
    {
        return offloadFolder + u'/' + entry.dumpFolder.value_or(QString()) + u'/' + entry.dumpFile.value_or(QString());
    }
};

RestoreProcedure::RestoreProcedure(OffloadManager& manager, OffloadDatabases& databases, CommandRunning& runner,
                                   OffloadSurroundings surroundings)
    : m_manager(manager)
    , m_databases(databases)
    , m_transfer(runner)
    , m_surroundings(std::move(surroundings))
{
}

void RestoreProcedure::restore(const Domain& site)
{
    if (const auto held = m_manager.renameJournal().holdMessage())
        throw OffloadError::commandFailed(*held);
    if (const auto unreadable = OffloadRecords::unreadable(m_manager.recordsFile()))
        throw OffloadError::commandFailed(*unreadable);
    const auto lock = DriveOperationLock::take(m_surroundings.lockFile);
    if (!lock)
        throw OffloadError::alreadyProcessing();
    m_manager.reloadState();
    const auto records = m_manager.records();
    if (!records.contains(site.name)) {
        if (const auto saved = siteNamed(m_surroundings.sites(), site.name)) {
            if (const auto unrecorded = OffloadRecovery::unrecordedCopy(*saved, records))
                throw OffloadError::commandFailed(*unrecorded);
        }
        if (MovingSites::read(m_manager.offlineFolder()).contains(site.name))
            return releaseHold(site);
        throw OffloadError::metadataNotFound();
    }

    Run run{.site = site, .record = records[site.name]};
    run.members = m_manager.groupRecords(run.record);
    run.label = run.record.groupName.value_or(site.name);
    run.offloadFolder = run.record.offloadPath;

    runAsTask(m_manager, {.domainName = run.label, .operation = QStringLiteral("Restoring")}, [&] {
        readSource(run);
        // Before the databases are compared: a site that writes meanwhile would make the comparison stale.
        holdSites(run);
        planDatabases(run);
        try {
            if (run.external())
                copyDatabasesBack(run);
            for (const OffloadRecord& member : run.members)
                OffloadPages::removePlaceholder(member.originalPath);
            if (run.external())
                restoreFiles(run);
            else
                unpackArchive(run);
        } catch (...) {
            dropPartialCopies(run);
            throw;
        }
        if (run.external())
            dropDriveDatabases(run);
        forgetRecords(run);
        // An archived site answers from its folder on the Mac again.
        run.hold.reset();
        if (run.unfinishedArchive)
            m_manager.setProgress(unfinishedArchiveKept(run));
        tidyDrive(run);
    });
}

QString RestoreProcedure::unfinishedArchiveKept(const Run& run)
{
    // A kill after the offload dropped a database, but before it emptied the folder, leaves that database only in
    // the archive's dump, which the restore loaded.
    const bool allKept = std::all_of(run.databases.begin(), run.databases.end(),
                                     [](const DatabaseEntry& entry) { return entry.keepLocal; });
    return allKept ? QStringLiteral("The archive of %1 was never finished: its project folder was not emptied, so the "
                                    "files and databases on the Mac were kept as they are.")
                         .arg(run.label)
                   : QStringLiteral("The archive of %1 was never finished: its project folder was not emptied, so the "
                                    "files on the Mac were kept as they are, and the databases that the Mac no longer "
                                    "had were made again from the archive's dumps.")
                         .arg(run.label);
}

void RestoreProcedure::readSource(Run& run)
{
    m_manager.setProgress(QStringLiteral("Checking source…"));
    if (!QFileInfo::exists(run.offloadFolder))
        throw OffloadError::driveNotMounted(run.offloadFolder);

    m_manager.setProgress(QStringLiteral("Reading metadata…"));
    const auto metadata = OffloadMetadata::read(run.offloadFolder);
    if (!metadata)
        throw OffloadError::metadataNotFound();
    OffloadRecovery::requireUsable(*metadata, m_surroundings.home);
    run.metadata = *metadata;
    run.serverID = metadata->dbInstance ? metadata->dbInstance : run.record.dbInstance;

    // The member whose folder the offload started from knows where the project was; another member's document root
    // may be a link to it, and would lead into the drive's copy.
    const auto origin = std::find_if(run.members.begin(), run.members.end(), [&](const OffloadRecord& member) {
        return Domain::normalizedPath(member.originalPath) == Domain::normalizedPath(metadata->originalPath);
    });
    run.restoreRoot = OffloadPaths::restoreRoot(origin != run.members.end() ? *origin : run.record);

    if (!run.external())
        run.unfinishedArchive = archiveUnfinished(run);

    m_manager.setProgress(QStringLiteral("Checking disk space…"));
    const qint64 required = qint64(double(OffloadTransfer::directorySize(run.offloadFolder)) * 1.05);
    const auto available = m_surroundings.freeBytes(QFileInfo(run.restoreRoot).path());
    if (available && *available < required)
        throw OffloadError::insufficientSpace(required, *available);
}

void RestoreProcedure::planDatabases(Run& run)
{
    for (const OffloadRecord& member : run.members) {
        if (!member.database)
            continue;
        const QString& name = *member.database;
        if (std::any_of(run.databases.begin(), run.databases.end(),
                        [&](const DatabaseEntry& entry) { return entry.name == name; }))
            continue;
        if (!MySQLClient::isValidIdentifier(name))
            throw OffloadError::commandFailed(
                QStringLiteral("Database name '%1' in the offload record is not a valid MySQL identifier.").arg(name));
        run.databases.append({name, member.dumpFolder, member.dumpFileName});
    }

    // Every database must come back before the drive's copy may go; one that the drive cannot give is refused
    // now, unless the Mac has it already.
    for (DatabaseEntry& entry : run.databases) {
        const bool onDrive = run.external()
                                 ? run.serverID.has_value()
                                 : entry.dumpFolder && entry.dumpFile && QFileInfo::exists(run.dumpOf(entry));
        const qint64 localTables = m_databases.tableCount(entry.name, std::nullopt);
        if (!onDrive) {
            if (localTables > 0) {
                entry.keepLocal = true;
                continue;
            }
            throw OffloadError::databaseImportFailed(
                run.external() ? QStringLiteral("No drive database server is recorded for '%1'.").arg(entry.name)
                               : QStringLiteral("Dump of '%1' not found: %2").arg(entry.name, run.dumpOf(entry)));
        }
        if (leftByEarlierRun(run, entry.name)) {
            m_databases.dropDatabase(entry.name, std::nullopt);
            continue;
        }
        if (localTables == 0)
            continue;
        if (run.unfinishedArchive) {
            entry.keepLocal = true;
            continue;
        }
        // An earlier run cut short after it pointed the sites home had copied this database back whole first: the
        // sites use the Mac's copy since, and the drive's, where it is still there, is only left to drop.
        if (run.external() && pointedHome(run)) {
            entry.keepLocal = true;
            continue;
        }
        // Dropping the Mac's database is good advice only while the drive really holds the copy to bring back, and
        // the site has not been writing to the Mac's.
        if (run.external() && !driveServerHolds(run, entry.name)) {
            throw OffloadError::databaseImportFailed(
                QStringLiteral("A local database '%1' with tables already exists, and the drive's database server "
                               "has no copy of it: the Mac's database is the only one. Keep it; do not drop it.")
                    .arg(entry.name));
        }
        if (run.external()) {
            // A copy equal to the drive's is what an earlier, cut-short run copied back: nothing tells them apart.
            const auto drive = m_databases.tableChecksums(entry.name, run.serverID);
            const auto local = m_databases.tableChecksums(entry.name, std::nullopt);
            if (local == drive) {
                entry.keepLocal = true;
                run.checksums.insert(entry.name, drive);
                continue;
            }
            if (leftByCutShortOffload(run, entry.name, local)) {
                m_manager.setProgress(
                    QStringLiteral("Dropping the Mac's older copy of '%1', which the offload left behind…")
                        .arg(entry.name));
                m_databases.dropDatabase(entry.name, std::nullopt);
                continue;
            }
            throw OffloadError::databaseImportFailed(
                QStringLiteral("A local database '%1' with tables already exists and differs from the copy on the "
                               "drive. The site may have written to either: keep both, rename the Mac's (for "
                               "instance after `vnta dump`), then restore again.")
                    .arg(entry.name));
        }
        throw OffloadError::databaseImportFailed(
            QStringLiteral("A local database '%1' with tables already exists. Drop or rename it, then restore again.")
                .arg(entry.name));
    }
}

void RestoreProcedure::startDriveServer(Run& run)
{
    if (run.serverStarted)
        return;
    m_manager.setProgress(QStringLiteral("Starting database server on the drive…"));
    try {
        m_databases.resumeDriveServer(*run.serverID, run.record.serverDataDir());
    } catch (const Error& failure) {
        throw OffloadError::databaseImportFailed(failure.message());
    }
    run.serverStarted = true;
}

bool RestoreProcedure::driveServerHolds(Run& run, const QString& name)
{
    startDriveServer(run);
    try {
        return m_databases.databaseExists(name, run.serverID);
    } catch (const Error& failure) {
        throw OffloadError::databaseImportFailed(failure.message());
    }
}

void RestoreProcedure::copyDatabasesBack(Run& run)
{
    const bool anyToCopy = std::any_of(run.databases.begin(), run.databases.end(),
                                       [](const DatabaseEntry& entry) { return !entry.keepLocal; });
    if (!anyToCopy || !run.serverID)
        return;
    startDriveServer(run);
    for (const DatabaseEntry& entry : run.databases) {
        if (entry.keepLocal)
            continue;
        m_manager.setProgress(QStringLiteral("Copying database '%1' back…").arg(entry.name));
        try {
            noteMadeLocal(run, entry.name);
            run.checksums.insert(entry.name, m_databases.tableChecksums(entry.name, run.serverID));
            m_databases.copyToMain(entry.name, *run.serverID);
            if (m_databases.tableChecksums(entry.name, std::nullopt) != run.checksums[entry.name])
                throw OffloadError::databaseImportFailed(
                    QStringLiteral("The tables of '%1' on the Mac differ from the drive's after the copy.")
                        .arg(entry.name));
        } catch (const OffloadError&) {
            throw;
        } catch (const Error& failure) {
            throw OffloadError::databaseImportFailed(failure.message());
        }
    }
}

void RestoreProcedure::restoreFiles(Run& run)
{
    m_manager.setProgress(QStringLiteral("Restoring files…"));
    const QString served = run.record.servedPath();
    if (!QFileInfo::exists(served))
        throw OffloadError::fileTransferFailed(QStringLiteral("Site folder not found: ") + served);

    SiteLink::remove(run.restoreRoot, run.driveCopy());
    // Whatever still stands there and leads to the copy would have it copied onto itself, and then removed.
    if (OffloadPaths::isInside(OffloadPaths::resolved(run.restoreRoot), OffloadPaths::resolved(run.offloadFolder)))
        throw OffloadError::fileTransferFailed(
            run.restoreRoot + QStringLiteral(" still leads to the copy on the drive, nothing was removed."));

    // An earlier run cut short once it pointed the sites home had copied the files and looked at them again first:
    // the sites have written to the Mac's copy since, and the drive's older one must not go over it.
    if (!pointedHome(run))
        copyFilesBack(run);

    m_manager.setProgress(QStringLiteral("Pointing vhosts back at %1…").arg(run.record.originalPath));
    QMap<QString, QString> changes;
    for (const OffloadRecord& member : run.members)
        changes.insert(member.domainName, member.originalPath);
    OffloadPaths::repointVhosts(
        changes, m_surroundings.sites,
        [&](const QList<Domain>& sites) {
            run.hold->release();
            m_surroundings.saveSites(sites);
        },
        m_surroundings.sitesLockFile);
    run.hold->ended();
    // Served from the Mac, the sites' pools take the Mac's server whatever the records still say; a run killed once
    // the records let go of them must not leave them asking the drive's.
    ignoringFailure("the pools are matched to the sites again once the records let go of them",
                    m_surroundings.resyncPools);
}

void RestoreProcedure::copyFilesBack(Run& run)
{
    // Without deleting: files put at the old path since the offload are the user's too.
    try {
        m_transfer.copyInto(run.driveCopy(), run.restoreRoot);
    } catch (const Error& failure) {
        putLinkBack(run);
        throw OffloadError::fileTransferFailed(failure.message());
    }
    m_manager.setProgress(QStringLiteral("Verifying transfer…"));
    std::optional<QString> differences;
    try {
        differences = m_transfer.copyDifferences(run.driveCopy(), run.restoreRoot, false);
    } catch (const Error&) {
        putLinkBack(run);
        throw;
    }
    if (differences) {
        putLinkBack(run);
        throw OffloadError::fileTransferFailed(
            QStringLiteral("The restored files do not match the copy on the drive, nothing was removed:\n")
            + *differences);
    }

    lookAgain(run);
}

void RestoreProcedure::unpackArchive(Run& run)
{
    const auto name = run.metadata.filesArchive ? run.metadata.filesArchive : run.record.filesArchive;
    if (!name)
        throw OffloadError::fileTransferFailed(QStringLiteral("Archive filename missing from metadata."));
    const QString archive = run.offloadFolder + u'/' + *name;
    if (!QFileInfo::exists(archive))
        throw OffloadError::fileTransferFailed(QStringLiteral("Archive not found: ") + archive);

    if (!run.unfinishedArchive) {
        m_manager.setProgress(QStringLiteral("Extracting archive…"));
        try {
            m_transfer.extractArchive(archive, run.restoreRoot);
        } catch (const Error& failure) {
            throw OffloadError::fileTransferFailed(failure.message());
        }
    }
    for (const DatabaseEntry& entry : run.databases) {
        if (entry.keepLocal)
            continue;
        m_manager.setProgress(QStringLiteral("Recreating database '%1'…").arg(entry.name));
        try {
            noteMadeLocal(run, entry.name);
            m_databases.importDump(entry.name, run.dumpOf(entry), std::nullopt);
        } catch (const Error& failure) {
            throw OffloadError::databaseImportFailed(failure.message());
        }
    }
}

void RestoreProcedure::dropDriveDatabases(Run& run)
{
    // While the records still name the drive's copies, so that a run cut short here is run again to its end, and
    // never leaves them to look like another site's databases to the next offload.
    if (!run.serverID)
        return;
    for (const DatabaseEntry& entry : run.databases) {
        if (driveServerHolds(run, entry.name))
            m_databases.dropDatabase(entry.name, run.serverID);
    }
    OffloadTransfer::flushToDisk(run.offloadFolder);
}

void RestoreProcedure::forgetRecords(Run& run)
{
    // The point of no return: until this is saved, the drive's copy is what the records say is the site. The
    // files brought back must be on the Mac's disk by then.
    OffloadTransfer::flushToDisk(run.restoreRoot);
    m_manager.updateRecords([&](QMap<QString, OffloadRecord>& records) {
        for (const OffloadRecord& member : run.members)
            records.remove(member.domainName);
    });
}

void RestoreProcedure::tidyDrive(Run& run)
{
    // The pools took the drive's database socket from the records, which still named the site at the repointing.
    if (run.external())
        ignoringFailure("the site's pool points at the Mac's server at its next sync", m_surroundings.resyncPools);

    for (const OffloadRecord& member : run.members)
        OffloadPages::removeOfflineNotice(member.domainName, m_manager.offlineFolder());

    // Then what names the copy an offload: should the rest stop halfway, what is left is what an unfinished offload
    // leaves, which the next offload into this folder replaces.
    const bool ours = run.offloadFolder.split(u'/', Qt::SkipEmptyParts).size() >= 2
                      && QFileInfo::exists(OffloadMetadata::fileIn(run.offloadFolder));
    if (ours) {
        QFile::remove(OffloadMetadata::fileIn(run.offloadFolder));
        ignoring([&] { OffloadTransfer::flushToDisk(run.offloadFolder); });
    }

    if (run.external() && run.serverID) {
        if (!serverStillUsed(*run.serverID)) {
            m_manager.setProgress(QStringLiteral("Stopping the drive's database server…"));
            m_databases.retireDriveServer(*run.serverID);
        }
    }
    const QString dumps = run.offloadFolder + u'/' + DatabaseDump::driveFolderName;
    m_surroundings.restoreDumps(dumps, run.label);

    m_manager.setProgress(QStringLiteral("Removing the copy from the drive…"));
    if (ours) {
        // Dumps that could not be moved back are the user's only copy of them.
        if (entriesOf(dumps).isEmpty()) {
            OffloadTransfer::removeAll(run.offloadFolder);
        } else {
            for (const QString& name : entriesOf(run.offloadFolder)) {
                if (name != DatabaseDump::driveFolderName)
                    OffloadTransfer::removeAll(run.offloadFolder + u'/' + name);
            }
        }
    }

    // The server's folder serves every offload of this destination folder, recorded here or not. What a restore
    // from it that was killed while it deleted an earlier server's folder left aside goes first.
    const QString destination = QFileInfo(run.offloadFolder).path();
    if (run.external())
        OffloadPaths::clearServerFolderAside(destination, m_manager.records());
    const auto& id = run.record.dbInstance;
    if (run.external() && id && !serverStillUsed(*id)) {
        const QString shared = destination + QStringLiteral("/.vintora-db");
        QFile idFile(shared + QStringLiteral("/id"));
        const bool sameServer =
            idFile.open(QIODevice::ReadOnly) && QString::fromUtf8(idFile.readAll()).trimmed() == *id;
        const QList<OffloadMetadata> others = OffloadMetadata::readAllIn(destination);
        const bool namedElsewhere = std::any_of(others.begin(), others.end(),
                                                [&](const OffloadMetadata& other) { return other.dbInstance == id; });
        if (sameServer && !namedElsewhere)
            removeServerFolder(destination);
    }
    // A drive pulled soon after must not bring back the copy it no longer holds.
    ignoring([&] { OffloadTransfer::flushToDisk(QFileInfo(run.offloadFolder).path()); });
    m_manager.setProgress(QStringLiteral("Restore complete."));
}

void RestoreProcedure::releaseHold(const Domain& site)
{
    // An offload stopped before it saved its records moved nothing: the Mac's copy is the site's.
    OffloadPaths::endLeftHold({site.name}, m_manager.offlineFolder(), m_surroundings.sites, m_surroundings.saveServing,
                              m_surroundings.sitesLockFile);
    m_manager.setProgress(
        QStringLiteral("%1 was not offloaded: an offload of it stopped before it moved anything, and the site is "
                       "served from the Mac again.")
            .arg(site.name));
}

void RestoreProcedure::holdSites(Run& run)
{
    m_manager.setProgress(QStringLiteral("Keeping the site from writing while it moves…"));
    QStringList names;
    for (const OffloadRecord& member : run.members)
        names.append(member.domainName);
    run.hold = OffloadPaths::holdWhileMoving(names, m_manager.offlineFolder(), m_surroundings.sites,
                                             m_surroundings.saveServing, m_surroundings.sitesLockFile);
}

void RestoreProcedure::lookAgain(Run& run)
{
    m_manager.setProgress(QStringLiteral("Checking that nothing changed meanwhile…"));
    std::optional<QString> change;
    try {
        for (auto checksums = run.checksums.cbegin(); checksums != run.checksums.cend() && !change; ++checksums) {
            if (m_databases.tableChecksums(checksums.key(), run.serverID) != checksums.value())
                change = QStringLiteral("'%1' changed on the drive while it was being copied.").arg(checksums.key());
        }
        if (!change) {
            if (const auto differences = m_transfer.copyDifferences(run.driveCopy(), run.restoreRoot, false))
                change = QStringLiteral("Files changed on the drive while they were being copied:\n") + *differences;
        }
    } catch (const Error&) {
        putLinkBack(run);
        throw;
    }
    if (change) {
        putLinkBack(run);
        throw OffloadError::fileTransferFailed(
            *change + QStringLiteral(" The site stays on the drive as it is now. Restore again."));
    }
}

bool RestoreProcedure::archiveUnfinished(const Run& run)
{
    // The clearing takes every entry and leaves an empty web folder with our placeholder: a folder that still holds
    // every entry of the archive was never emptied. One that holds only some lost the others to a clearing cut short.
    const auto name = run.metadata.filesArchive ? run.metadata.filesArchive : run.record.filesArchive;
    return name && m_transfer.holdsEveryEntry(run.offloadFolder + u'/' + *name, run.restoreRoot);
}

void RestoreProcedure::putLinkBack(const Run& run)
{
    if (m_surroundings.linkSites())
        SiteLink::create(run.restoreRoot, run.driveCopy());
}

void RestoreProcedure::noteMadeLocal(Run& run, const QString& name)
{
    if (m_databases.databaseExists(name, std::nullopt))
        return;
    // Saved before the database is made, so that a run killed while it copies leaves the copy known as its own.
    m_manager.updateRecords([&](QMap<QString, OffloadRecord>& records) {
        for (const OffloadRecord& member : run.members)
            if (member.database == name && records.contains(member.domainName))
                records[member.domainName].restoreMadeDatabase = true;
    });
    run.madeLocal << name;
}

bool RestoreProcedure::leftByCutShortOffload(const Run& run, const QString& name,
                                             const QMap<QString, QString>& local) const
{
    // The offload recorded the Mac's copy as it verified it, and the save that ended its hold pointed every member
    // at the drive's, with the pools on the drive's server: the site has written only there since. A Mac's copy that
    // still is what was verified is what the offload would have dropped next, and the drive's holds all of it.
    const QString fingerprint = OffloadTransfer::tablesFingerprint(local);
    const bool verified = std::any_of(run.members.begin(), run.members.end(), [&](const OffloadRecord& member) {
        return member.database == name && member.macDatabaseFingerprint == fingerprint;
    });
    const QList<Domain> sites = m_surroundings.sites();
    const bool servedFromDrive = std::all_of(run.members.begin(), run.members.end(), [&](const OffloadRecord& member) {
        return std::any_of(sites.begin(), sites.end(), [&](const Domain& site) {
            return site.name == member.domainName
                   && Domain::normalizedPath(site.path) == Domain::normalizedPath(member.servedPath());
        });
    });
    return verified && servedFromDrive;
}

bool RestoreProcedure::leftByEarlierRun(Run& run, const QString& name)
{
    const auto records = m_manager.records();
    const bool made = std::any_of(run.members.begin(), run.members.end(), [&](const OffloadRecord& member) {
        return member.database == name && records.value(member.domainName).restoreMadeDatabase;
    });
    // Once the sites are served from the Mac, its copy is theirs; and it goes only while the drive has the whole one.
    return made && !(run.external() && (pointedHome(run) || !driveServerHolds(run, name)));
}

void RestoreProcedure::dropPartialCopies(const Run& run)
{
    ignoringFailure("the failure that stopped the restore is the one reported", [&] {
        // Once the sites are served from the Mac, its copies are theirs and may hold new writes.
        if (run.madeLocal.isEmpty() || (run.external() && pointedHome(run)))
            return;
        for (const QString& name : run.madeLocal)
            m_databases.dropDatabase(name, std::nullopt);
        m_manager.updateRecords([&](QMap<QString, OffloadRecord>& records) {
            for (const OffloadRecord& member : run.members)
                if (records.contains(member.domainName))
                    records[member.domainName].restoreMadeDatabase = false;
        });
    });
}

bool RestoreProcedure::pointedHome(const Run& run) const
{
    const QList<Domain> sites = m_surroundings.sites();
    return std::all_of(run.members.begin(), run.members.end(), [&](const OffloadRecord& member) {
        return std::any_of(sites.begin(), sites.end(), [&](const Domain& site) {
            return site.name == member.domainName
                   && Domain::normalizedPath(site.path) == Domain::normalizedPath(member.originalPath);
        });
    });
}

bool RestoreProcedure::serverStillUsed(const QString& id) const
{
    const auto records = m_manager.records();
    return std::any_of(records.begin(), records.end(),
                       [&](const OffloadRecord& record) { return record.dbInstance == id; });
}
