#include "VintoraCore/Offload/OffloadProcedure.h"

#include "VintoraCore/Databases/DatabaseDump.h"
#include "VintoraCore/Databases/ExternalDatabase.h"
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
#include "VintoraCore/Support/AtomicFile.h"
#include "VintoraCore/Support/CommandFailed.h"
#include "VintoraCore/Support/Quoting.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <exception>
#include <future>
#include <memory>

struct OffloadProcedure::Run {
    Domain site;
    QString destination;
    OffloadMode mode = OffloadMode::external;

    QList<Domain> members;
    QString label;
    std::optional<QString> groupName;
    QString localDumpFolder;
    QString offloadFolder;
    OffloadPaths::TransferRoot transfer;

    // Member name to its database, and the distinct databases in the order they were found.
    QMap<QString, QString> databaseOf;
    QMap<QString, Domain> firstMember;
    QStringList databases;

    std::optional<QString> dumpFolderName;
    QMap<QString, QString> dumpFiles;
    QMap<QString, QString> dumpLocations;
    std::optional<QString> serverID;
    std::optional<QString> dataDir;

    QList<OffloadRecord> records;
    std::exception_ptr dropFailure;

    // The sites kept from writing, and what their data was when the hold began: every copy must still equal it.
    std::unique_ptr<MovingHold> hold;
    QMap<QString, QMap<QString, QString>> checksums;
    QByteArray filesFingerprint;
    // The Mac's files as they were when the copy's content was compared with them.
    std::optional<OffloadTransfer::FolderLook> comparedFiles;

    bool external() const { return mode == OffloadMode::external; }
    QString driveCopy() const { return offloadFolder + QStringLiteral("/site"); }
    QString dumpFolder() const { return offloadFolder + u'/' + dumpFolderName.value_or(QString()); }
    bool isMember(const QString& name) const { return siteNamed(members, name).has_value(); }
};

namespace {

// The folder of an attempt's dumps, named with the attempt's token.
const QRegularExpression& dumpFolderPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\Adatabase-([0-9a-f]{8})\\z"));
    return pattern;
}

// What an unfinished attempt in the same offload folder leaves, and a rerun may replace: the staged copy of an
// offload.json that was never moved into place among it.
bool isLeftover(const QString& name)
{
    return name == u"site" || name == u"files.tar.gz" || name == u".DS_Store"
           || isStagedCopyOf(name, QStringLiteral("offload.json")) || dumpFolderPattern().match(name).hasMatch();
}

QString folderKey(const QString& path)
{
    return OffloadPaths::standardized(OffloadPaths::resolved(path)) + u'/';
}

bool overlaps(const QString& a, const QString& b)
{
    const QString first = folderKey(a);
    const QString second = folderKey(b);
    return first.startsWith(second) || second.startsWith(first);
}

// A failing command is passed on as it is; any other failure of a step is told in the step's own terms.
template <typename Wrap>
[[noreturn]] void rethrowAs(Wrap wrap)
{
    try {
        throw;
    } catch (const OffloadError&) {
        throw;
    } catch (const CommandFailed&) {
        throw;
    } catch (const Error& failure) {
        throw wrap(failure.message());
    }
}

// The undo never replaces the failure that called for it; a database that stays on the drive is refused by the
// next offload's name check, with a message that says what to do.
void dropping(const std::function<void()>& work)
{
    ignoringFailure("the failure that called for the undo is the one reported", work);
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

OffloadProcedure::OffloadProcedure(OffloadManager& manager, OffloadDatabases& databases, CommandRunning& runner,
                                   OffloadSurroundings surroundings)
    : m_manager(manager)
    , m_databases(databases)
    , m_transfer(runner)
    , m_surroundings(std::move(surroundings))
{
}

void OffloadProcedure::offload(const Domain& site, const QString& destination, OffloadMode mode)
{
    if (const auto held = m_manager.renameJournal().holdMessage())
        throw OffloadError::commandFailed(*held);
    if (const auto unreadable = OffloadRecords::unreadable(m_manager.recordsFile()))
        throw OffloadError::commandFailed(*unreadable);
    const auto lock = DriveOperationLock::take(m_surroundings.lockFile);
    if (!lock)
        throw OffloadError::alreadyProcessing();
    // Another program may have offloaded or restored a site until the lock was ours.
    m_manager.reloadState();
    if (const auto unrecorded = OffloadRecovery::unrecordedCopy(site, m_manager.records()))
        throw OffloadError::commandFailed(*unrecorded);

    Run run{.site = site, .destination = Domain::normalizedPath(destination), .mode = mode};
    run.members = OffloadPaths::membersToMove(site, m_surroundings.sites());
    if (run.members.size() > 1) {
        run.label = m_surroundings.projectName(site.path);
        run.groupName = run.label;
    } else {
        run.label = site.name;
    }
    run.localDumpFolder = m_surroundings.localDumpFolder(site);

    const OffloadTask task{.domainName = run.label,
                           .operation = run.external() ? QStringLiteral("Offloading") : QStringLiteral("Archiving")};
    runAsTask(m_manager, task, [&] {
        endEarlierHold(run);
        checkDestination(run);
        detectDatabases(run);
        checkSpace(run);
        holdSites(run);
        if (!run.databases.isEmpty()) {
            exportDatabases(run);
            if (run.external())
                importDatabases(run);
        }
        transferFiles(run);
        writeMetadata(run);
        lookAgain(run);
        saveRecords(run);
        if (run.external())
            switchOver(run);
        dropLocalDatabases(run);
        clearLocalFolder(run);
        // An archived site answers with its placeholder from here on.
        run.hold.reset();
        finish(run);
    });
}

void OffloadProcedure::endEarlierHold(const Run& run)
{
    // The lock is ours, so no running move owns a hold on these sites: one that no record names was left by a run
    // killed before it saved its records, or by a restore killed once it let go of them, with the site whole on the
    // Mac, and a run refused in the checks that follow must not leave it in place. A site that the records name keeps
    // its hold until its restore, which tells which copy it is served from.
    const QSet<QString> held = MovingSites::read(m_manager.offlineFolder());
    const auto records = m_manager.records();
    QStringList names;
    for (const Domain& member : run.members) {
        if (held.contains(member.name) && !records.contains(member.name))
            names.append(member.name);
    }
    if (names.isEmpty())
        return;
    OffloadPaths::endLeftHold(names, m_manager.offlineFolder(), m_surroundings.sites, m_surroundings.saveServing,
                              m_surroundings.sitesLockFile);
    m_manager.setProgress(QStringLiteral("%1 was still held by a move that was cut short, and is served from the Mac "
                                         "again.")
                              .arg(names.join(QStringLiteral(", "))));
}

void OffloadProcedure::checkDestination(Run& run)
{
    m_manager.setProgress(QStringLiteral("Checking destination…"));
    if (!QFileInfo::exists(run.destination))
        throw OffloadError::driveNotMounted(run.destination);
    run.offloadFolder = run.destination + u'/' + run.label;

    const auto records = m_manager.records();
    for (const Domain& member : run.members) {
        if (!records.contains(member.name))
            continue;
        // Left by a run of its restore that was killed, or of an offload killed after it saved its records.
        if (MovingSites::read(m_manager.offlineFolder()).contains(member.name))
            throw OffloadError::commandFailed(
                QStringLiteral("%1 is already offloaded, and held while its data moves by a run that was cut short. "
                               "Run `vnta restore-site %1` to end the hold.")
                    .arg(member.name));
        throw OffloadError::commandFailed(member.name + QStringLiteral(" is already offloaded."));
    }

    run.transfer = OffloadPaths::transferRoot(run.site, m_surroundings.home);
    if (overlaps(run.offloadFolder, run.transfer.root))
        throw OffloadError::commandFailed(
            QStringLiteral(
                "The offload folder %1 overlaps the project folder %2. Pick another folder. Offload aborted.")
                .arg(run.offloadFolder, run.transfer.root));

    // The folder may hold the only copy of another offload: of a site marked restored, of another Mac, of a group
    // with the same project name.
    const QFileInfo existing(run.offloadFolder);
    const bool recorded = std::any_of(records.begin(), records.end(), [&](const OffloadRecord& record) {
        return Domain::normalizedPath(record.offloadPath) == run.offloadFolder;
    });
    bool taken = recorded;
    if (existing.exists() || existing.isSymLink()) {
        taken |= !existing.isDir() || existing.isSymLink();
        const QStringList entries =
            QDir(run.offloadFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        taken |= !std::all_of(entries.begin(), entries.end(), isLeftover);
    }
    if (taken) {
        // These very sites, offloaded there and recorded nowhere, with the dumps that only an unfinished offload
        // leaves: an attempt that was cut short once it had verified the copy and described it. Adopting it keeps
        // both copies until the restore.
        const auto metadata = OffloadMetadata::read(run.offloadFolder);
        const QStringList dumps = QDir(run.offloadFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        const bool unfinished = std::any_of(
            dumps.begin(), dumps.end(), [](const QString& name) { return dumpFolderPattern().match(name).hasMatch(); });
        if (metadata && metadata->name == run.label && metadata->mode == OffloadMode::external && unfinished
            && !recorded)
            throw OffloadError::commandFailed(
                QStringLiteral("%1 holds an offload of %2 that is not recorded on this Mac, perhaps one that was cut "
                               "short. Adopt it with `vnta recover-offload %3`, then bring the site back with `vnta "
                               "restore-site %4`, or pick another folder. Offload aborted.")
                    .arg(run.offloadFolder, run.label, shellQuoted(run.offloadFolder), run.site.name));
        throw OffloadError::commandFailed(
            run.offloadFolder
            + QStringLiteral(" already holds another offload or other files. Pick another folder. Offload aborted."));
    }

    // Any other site below the project folder would be packed up and emptied with it, without a record.
    const QString root = folderKey(run.transfer.root);
    QStringList caught;
    for (const Domain& other : m_surroundings.sites()) {
        if (!run.isMember(other.name) && folderKey(other.path).startsWith(root))
            caught.append(other.name);
    }
    if (!caught.isEmpty())
        throw OffloadError::commandFailed(
            QStringLiteral("The project folder %1 also holds %2, which would be moved along. Offload aborted.")
                .arg(run.transfer.root, caught.join(QStringLiteral(", "))));
}

void OffloadProcedure::detectDatabases(Run& run)
{
    m_manager.setProgress(QStringLiteral("Detecting databases…"));
    for (const Domain& member : run.members) {
        const auto name = m_databases.databaseName(member);
        if (!name)
            continue;
        // An archive exports from the Mac's own server, so a database kept on another machine is not the site's
        // here, whatever a local database of that name holds.
        if (!run.external()) {
            const auto host = m_databases.databaseHost(member);
            if (host && !DatabaseDump::isLocalHost(*host))
                continue;
        }
        if (!MySQLClient::isValidIdentifier(*name))
            throw OffloadError::commandFailed(
                QStringLiteral("Detected database name '%1' for %2 is not a valid MySQL identifier. Offload aborted.")
                    .arg(*name, member.name));
        run.databaseOf.insert(member.name, *name);
        if (!run.firstMember.contains(*name)) {
            run.firstMember.insert(*name, member);
            run.databases.append(*name);
        }
    }

    // A site that stays on the Mac and uses one of these databases would lose it when it is dropped.
    if (!run.databases.isEmpty()) {
        const auto records = m_manager.records();
        QMap<QString, QStringList> users;
        for (const Domain& other : m_surroundings.sites()) {
            if (run.isMember(other.name) || records.contains(other.name))
                continue;
            const auto name = m_databases.databaseName(other);
            if (name && run.databases.contains(*name)
                && DatabaseDump::isLocalHost(m_databases.databaseHost(other).value_or(QString())))
                users[*name].append(other.name);
        }
        for (const QString& name : run.databases) {
            if (users.contains(name))
                throw OffloadError::commandFailed(
                    QStringLiteral("Database '%1' is also used by %2, which would lose it. Offload aborted.")
                        .arg(name, users[name].join(QStringLiteral(", "))));
        }
    }

    if (run.external() && !run.databases.isEmpty()) {
        for (const Domain& member : run.members) {
            if (!run.databaseOf.contains(member.name))
                continue;
            const auto host = m_databases.databaseHost(member);
            if (host && !host->isEmpty() && host->toLower() != u"localhost")
                throw OffloadError::commandFailed(
                    QStringLiteral("%1 connects to its database over '%2'. Only DB_HOST 'localhost' (unix socket) can "
                                   "be redirected to the drive; change that site's DB host to localhost first.")
                        .arg(member.name, *host));
        }
        m_surroundings.checkVolume(run.destination);
    }
}

void OffloadProcedure::checkSpace(Run& run)
{
    m_manager.setProgress(QStringLiteral("Checking available disk space…"));
    const qint64 size = OffloadTransfer::directorySize(run.transfer.root);
    qint64 required = qint64(double(size) * (run.external() ? 1.05 : 0.6));
    if (run.external() && !run.databases.isEmpty()) {
        qint64 databaseBytes = 0;
        for (const QString& name : run.databases)
            databaseBytes += m_databases.databaseBytes(run.firstMember[name]);
        required += qint64(double(databaseBytes) * 2.2);
        if (!QFileInfo::exists(run.destination + QStringLiteral("/.vintora-db/data/mysql")))
            required += ExternalDatabase::initialSize;
    }
    const auto available = m_surroundings.freeBytes(run.destination);
    if (available && *available < required)
        throw OffloadError::insufficientSpace(required, *available);

    if (run.external())
        m_surroundings.pinMemory(run.transfer.root, run.transfer.root, run.transfer.subpath);
}

void OffloadProcedure::exportDatabases(Run& run)
{
    const QString token = QUuid::createUuid().toString(QUuid::Id128).left(8).toLower();
    run.dumpFolderName = QStringLiteral("database-") + token;
    if (!QDir().mkpath(run.dumpFolder()))
        throw Error(QStringLiteral("Could not create the folder %1.").arg(run.dumpFolder()));

    for (const QString& name : run.databases) {
        m_manager.setProgress(QStringLiteral("Exporting database '%1'…").arg(name));
        const QString stamp = m_surroundings.clock->now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
        const QString file = QStringLiteral("%1_%2_%3.sql.gz").arg(name, stamp, token);
        const QString location = run.dumpFolder() + u'/' + file;
        try {
            // Both only read, and the hold keeps the site from writing: the checksums that every copy must match are
            // taken while the dump runs. A write that one of them sees and the other not fails the copy's check.
            auto checksums =
                std::async(std::launch::async, [&] { return m_databases.tableChecksums(name, std::nullopt); });
            m_transfer.exportDatabase(m_databases.dumpCommand(name), location);
            run.checksums.insert(name, checksums.get());
        } catch (const Error&) {
            OffloadTransfer::removeAll(run.offloadFolder);
            rethrowAs(OffloadError::databaseExportFailed);
        }
        run.dumpFiles.insert(name, file);
        run.dumpLocations.insert(name, location);
    }
}

void OffloadProcedure::importDatabases(Run& run)
{
    run.dataDir = run.destination + QStringLiteral("/.vintora-db/data");
    try {
        run.serverID = m_databases.driveServerID(run.destination);
    } catch (const Error&) {
        OffloadTransfer::removeAll(run.offloadFolder);
        throw;
    }
    m_manager.setProgress(QStringLiteral("Preparing the drive's database server…"));

    // What a restore killed while it deleted an earlier server's folder left beside the one set up here.
    OffloadPaths::clearServerFolderAside(run.destination, m_manager.records());
    QStringList imported;
    try {
        m_databases.startDriveServer(*run.serverID, *run.dataDir);
        for (const QString& name : run.databases) {
            MySQLClient::checkedName(name);
            if (!m_databases.databaseExists(name, run.serverID))
                continue;
            if (leftByUnfinishedAttempt(run, name)) {
                m_databases.dropDatabase(name, run.serverID);
                continue;
            }
            throw OffloadError::commandFailed(
                QStringLiteral("A database named '%1' already exists on this drive's database server (another "
                               "offloaded site or a leftover). Restore that site first, or pick another folder.")
                    .arg(name));
        }
        for (const QString& name : run.databases) {
            m_manager.setProgress(QStringLiteral("Importing '%1' into the drive's database…").arg(name));
            // Listed before it begins, so that the undo drops a half-finished import too.
            imported.append(name);
            m_databases.importDump(name, run.dumpLocations[name], run.serverID);
            m_manager.setProgress(QStringLiteral("Verifying '%1'…").arg(name));
            if (m_databases.tableChecksums(name, run.serverID) != run.checksums[name])
                throw OffloadError::databaseImportFailed(
                    QStringLiteral("The tables of '%1' on the drive differ from the Mac's after the import.")
                        .arg(name));
        }
    } catch (const Error&) {
        abortExternal(run, imported);
        throw;
    }
}

void OffloadProcedure::transferFiles(Run& run)
{
    if (run.external()) {
        m_manager.setProgress(QStringLiteral("Transferring files — this may take a while…"));
        try {
            m_transfer.rsync(run.transfer.root, run.driveCopy());
            m_manager.setProgress(QStringLiteral("Verifying transfer…"));
            m_transfer.rsync(run.transfer.root, run.driveCopy());
            run.comparedFiles = OffloadTransfer::FolderLook::of(run.transfer.root);
            if (const auto differences = m_transfer.copyDifferences(run.transfer.root, run.driveCopy(), true))
                throw OffloadError::fileTransferFailed(
                    QStringLiteral("The copy on the drive does not match the original, nothing was removed:\n")
                    + *differences);
        } catch (const Error&) {
            abortExternal(run, run.databases);
            rethrowAs(OffloadError::fileTransferFailed);
        }
        return;
    }
    m_manager.setProgress(QStringLiteral("Compressing files — this may take a while…"));
    try {
        run.filesFingerprint = OffloadTransfer::fingerprint(run.transfer.root);
        m_transfer.createArchive(run.transfer.root, run.offloadFolder + QStringLiteral("/files.tar.gz"));
    } catch (const Error&) {
        OffloadTransfer::removeAll(run.offloadFolder);
        rethrowAs(OffloadError::fileTransferFailed);
    }
}

void OffloadProcedure::writeMetadata(Run& run)
{
    m_manager.setProgress(QStringLiteral("Writing metadata…"));
    const bool archive = !run.external();
    const auto filesArchive = archive ? std::optional<QString>(QStringLiteral("files.tar.gz")) : std::nullopt;
    const auto subpath = run.transfer.subpath.isEmpty() ? std::nullopt : std::optional<QString>(run.transfer.subpath);
    const auto databaseOf = [&](const Domain& site) -> std::optional<QString> {
        if (!run.databaseOf.contains(site.name))
            return std::nullopt;
        return run.databaseOf[site.name];
    };
    const auto dumpFileOf = [&](const Domain& site) -> std::optional<QString> {
        const auto database = databaseOf(site);
        if (!archive || !database)
            return std::nullopt;
        return run.dumpFiles.value(*database);
    };
    const auto dumpFolder = archive ? run.dumpFolderName : std::nullopt;

    OffloadMetadata metadata{
        .name = run.label,
        .originalPath = run.site.path,
        .database = databaseOf(run.site),
        .dumpFolder = dumpFolder,
        .dumpFileName = dumpFileOf(run.site),
        .filesArchive = filesArchive,
        .offloadDate = OffloadMetadata::dayOf(m_surroundings.clock->now()),
        .mode = run.mode,
        .dbInstance = run.serverID,
        .dbDataDir = run.dataDir,
        .groupName = run.groupName,
        .docrootSubpath = subpath,
    };
    if (run.groupName) {
        QList<GroupMember> members;
        for (const Domain& member : run.members)
            members.append({.name = member.name,
                            .originalPath = member.path,
                            .database = databaseOf(member),
                            .dumpFolder = dumpFolder,
                            .dumpFileName = dumpFileOf(member)});
        metadata.members = members;
    }
    try {
        metadata.write(run.offloadFolder);
        // Nothing on the Mac may go before the copy is on the drive's disk, and not only in its cache.
        OffloadTransfer::flushToDisk(run.offloadFolder);
    } catch (const Error&) {
        // Without it the drive's databases would name no site, and every later attempt would find them in its way.
        abortExternal(run, run.databases);
        throw;
    }

    // What the Mac's copy is until it is dropped: the second look makes sure that it is still that at the switch.
    const auto macFingerprintOf = [&](const Domain& site) -> std::optional<QString> {
        const auto database = databaseOf(site);
        if (archive || !database)
            return std::nullopt;
        return OffloadTransfer::tablesFingerprint(run.checksums.value(*database));
    };
    const QDateTime now = m_surroundings.clock->now();
    for (const Domain& member : run.members)
        run.records.append({.domainName = member.name,
                            .originalPath = member.path,
                            .offloadPath = run.offloadFolder,
                            .database = databaseOf(member),
                            .dumpFolder = dumpFolder,
                            .dumpFileName = dumpFileOf(member),
                            .filesArchive = filesArchive,
                            .offloadDate = now,
                            .mode = run.mode,
                            .dbInstance = run.serverID,
                            .dbDataDir = run.dataDir,
                            .groupName = run.groupName,
                            .docrootSubpath = subpath,
                            .macDatabaseFingerprint = macFingerprintOf(member)});
}

void OffloadProcedure::holdSites(Run& run)
{
    m_manager.setProgress(QStringLiteral("Keeping the site from writing while it moves…"));
    QStringList names;
    for (const Domain& member : run.members)
        names.append(member.name);
    run.hold = OffloadPaths::holdWhileMoving(names, m_manager.offlineFolder(), m_surroundings.sites,
                                             m_surroundings.saveServing, m_surroundings.sitesLockFile);
}

void OffloadProcedure::lookAgain(Run& run)
{
    // A request that was under way when the hold began may still have written; only copies equal to what the Mac
    // holds now may take its place.
    m_manager.setProgress(QStringLiteral("Checking that nothing changed meanwhile…"));
    try {
        for (const QString& name : run.databases) {
            if (m_databases.tableChecksums(name, std::nullopt) != run.checksums[name])
                throw OffloadError::databaseExportFailed(
                    QStringLiteral("'%1' changed on the Mac while it was being copied.").arg(name));
        }
        if (run.external()) {
            // The copy equals what the Mac held when it was compared; a write since shows in a second look, or, for
            // an entry written within the tick of that look, only in its content.
            const QString changed = QStringLiteral("Files changed on the Mac while they were being copied:\n");
            if (const auto changes = run.comparedFiles->changesIn(OffloadTransfer::FolderLook::of(run.transfer.root)))
                throw OffloadError::fileTransferFailed(changed + *changes);
            if (run.comparedFiles->changedJustBefore()) {
                if (const auto differences = m_transfer.copyDifferences(run.transfer.root, run.driveCopy(), true))
                    throw OffloadError::fileTransferFailed(changed + *differences);
            }
        } else if (OffloadTransfer::fingerprint(run.transfer.root) != run.filesFingerprint) {
            throw OffloadError::fileTransferFailed(
                QStringLiteral("Files changed in %1 while they were being archived.").arg(run.transfer.root));
        }
    } catch (const Error& failure) {
        if (run.external())
            abortExternal(run, run.databases);
        else
            OffloadTransfer::removeAll(run.offloadFolder);
        throw OffloadError::commandFailed(failure.message()
                                          + QStringLiteral(" The site stays on the Mac as it is now; nothing was "
                                                           "moved. Offload aborted."));
    }
}

void OffloadProcedure::saveRecords(Run& run)
{
    // Before the vhosts change: a run killed in the switch leaves the records naming the copy that the site may
    // already be served from, and the save of the switch, which reads them, moves its pool to the drive's server.
    try {
        m_manager.updateRecords([&](QMap<QString, OffloadRecord>& records) {
            for (const OffloadRecord& record : run.records)
                records.insert(record.domainName, record);
        });
    } catch (const Error&) {
        if (run.external())
            abortExternal(run, run.databases);
        else
            OffloadTransfer::removeAll(run.offloadFolder);
        throw;
    }
}

void OffloadProcedure::switchOver(Run& run)
{
    m_manager.setProgress(QStringLiteral("Pointing vhosts at the drive…"));
    const QString served = run.records.first().servedPath();
    for (const OffloadRecord& record : run.records)
        OffloadPages::writeOfflineNotice(record, m_manager.offlineFolder());

    QMap<QString, QString> changes;
    for (const Domain& member : run.members)
        changes.insert(member.name, served);
    try {
        OffloadPaths::repointVhosts(
            changes, m_surroundings.sites,
            [&](const QList<Domain>& sites) {
                run.hold->release();
                m_surroundings.saveSites(sites);
            },
            m_surroundings.sitesLockFile);
    } catch (const Error&) {
        undoSwitchOver(run);
        throw;
    }
    run.hold->ended();
}

void OffloadProcedure::undoSwitchOver(Run& run)
{
    // The failed save may have installed the new document roots before Apache or the pools failed.
    const auto pointedAtDrive = [&] {
        const QList<Domain> sites = m_surroundings.sites();
        return std::any_of(sites.begin(), sites.end(), [&](const Domain& site) {
            return run.isMember(site.name) && OffloadPaths::isInside(site.path, run.offloadFolder);
        });
    };
    if (pointedAtDrive()) {
        QMap<QString, QString> originals;
        for (const Domain& member : run.members)
            originals.insert(member.name, member.path);
        dropping([&] {
            OffloadPaths::repointVhosts(originals, m_surroundings.sites, m_surroundings.saveSites,
                                        m_surroundings.sitesLockFile);
        });
    }
    // A site still served from the copy keeps it, databases, records and all: it is then the one that the site uses.
    if (pointedAtDrive())
        return;
    bool forgotten = false;
    dropping([&] {
        m_manager.updateRecords([&](QMap<QString, OffloadRecord>& records) {
            for (const Domain& member : run.members)
                records.remove(member.name);
        });
        forgotten = true;
    });
    for (const Domain& member : run.members)
        OffloadPages::removeOfflineNotice(member.name, m_manager.offlineFolder());
    dropping([&] { m_surroundings.resyncPools(); });
    // Records that still name the copy keep it too, for the restore to bring the site back from.
    if (forgotten)
        abortExternal(run, run.databases);
}

void OffloadProcedure::dropLocalDatabases(Run& run)
{
    for (const QString& name : run.databases) {
        m_manager.setProgress(QStringLiteral("Dropping local database '%1'…").arg(name));
        try {
            m_databases.dropDatabase(name, std::nullopt);
        } catch (const Error&) {
            // The site is recorded and whole on the drive; the rest of the move still has to happen.
            if (!run.dropFailure)
                run.dropFailure = std::current_exception();
        }
    }
}

void OffloadProcedure::clearLocalFolder(Run& run)
{
    m_manager.setProgress(QStringLiteral("Resetting file permissions…"));
    dropping([&] { m_transfer.resetPermissions(run.transfer.root); });

    m_manager.setProgress(QStringLiteral("Clearing local files…"));
    if (run.external()) {
        OffloadTransfer::removeAll(run.transfer.root);
        if (m_surroundings.linkSites())
            SiteLink::create(run.transfer.root, run.records.first().offloadPath + QStringLiteral("/site"));
    } else {
        OffloadTransfer::clearDirectoryContents(run.transfer.root);
        QDir().mkpath(run.site.path);
    }
    for (const OffloadRecord& record : run.records)
        OffloadPages::writePlaceholder(record);
}

void OffloadProcedure::finish(Run& run)
{
    if (run.external() && run.dumpFolderName)
        OffloadTransfer::removeAll(run.dumpFolder());
    if (entriesOf(run.localDumpFolder).isEmpty()) {
        // A drive pulled soon after must not bring back the dumps of an unfinished offload.
        ignoringFailure("the offload is recorded whole", [&] { m_surroundings.flushToDisk(run.offloadFolder); });
    } else {
        moveEarlierDumps(run);
    }
    if (run.dropFailure)
        std::rethrow_exception(run.dropFailure);
    m_manager.setProgress(QStringLiteral("Offload complete."));
}

void OffloadProcedure::moveEarlierDumps(const Run& run)
{
    const QString local = run.localDumpFolder;
    const QString drive = run.offloadFolder + u'/' + DatabaseDump::driveFolderName;
    // Only these go from the Mac: a dump written meanwhile stays there.
    const QStringList dumps = entriesOf(local);
    m_manager.setProgress(QStringLiteral("Moving earlier dumps…"));
    try {
        m_transfer.copyInto(local + u'/', drive + u'/');
        m_surroundings.flushToDisk(drive);
        if (const auto differences = m_transfer.copyDifferences(local + u'/', drive + u'/', false))
            throw Error(QStringLiteral("the copy on the drive differs:\n") + *differences);
    } catch (const Error& failure) {
        // The Mac's copies are the only ones known whole; copies on the drive beside them would come back twice.
        dropping([&] {
            for (const QString& dump : dumps)
                OffloadTransfer::removeAll(drive + u'/' + dump);
            QDir().rmdir(drive);
        });
        throw Error(QStringLiteral("%1 is offloaded, but its earlier dumps were kept in %2: %3")
                        .arg(run.label, local, failure.message()));
    }
    for (const QString& dump : dumps)
        OffloadTransfer::removeAll(local + u'/' + dump);
    QDir().rmdir(local);
}

bool OffloadProcedure::leftByUnfinishedAttempt(const Run& run, const QString& name)
{
    bool exported = false;
    for (const QString& folder : QDir(run.offloadFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = dumpFolderPattern().match(folder);
        if (!match.hasMatch() || folder == run.dumpFolderName)
            continue;
        const QString ending = u'_' + match.captured(1) + QStringLiteral(".sql.gz");
        for (const QString& file : QDir(run.offloadFolder + u'/' + folder).entryList(QDir::Files))
            exported |= file.startsWith(name + u'_') && file.endsWith(ending);
    }
    // Only that attempt's own dump tells its import from another site's database of the same name: equal table
    // counts do not, since sites built on one application share their tables. The Mac's copy must still be whole.
    if (!exported || m_databases.tableCount(name, std::nullopt) == 0)
        return false;

    const auto records = m_manager.records();
    const bool recorded = std::any_of(records.begin(), records.end(), [&](const OffloadRecord& record) {
        return record.dbInstance == run.serverID && record.database == name;
    });
    const QList<OffloadMetadata> others = OffloadMetadata::readAllIn(run.destination);
    const bool described = std::any_of(others.begin(), others.end(), [&](const OffloadMetadata& other) {
        return other.keepsDatabase(*run.serverID, name);
    });
    return !recorded && !described;
}

void OffloadProcedure::abortExternal(const Run& run, const QStringList& databases)
{
    if (run.serverID) {
        for (const QString& name : databases)
            dropping([&] { m_databases.dropDatabase(name, run.serverID); });
    }
    OffloadTransfer::removeAll(run.offloadFolder);
}
