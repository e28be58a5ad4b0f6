#include "VintoraCore/Offload/OffloadEngine.h"

#include "VintoraCore/AgentNotes/ClaudeMemory.h"
#include "VintoraCore/Databases/DatabaseSniffer.h"
#include "VintoraCore/Databases/LocalAccounts.h"
#include "VintoraCore/Databases/MySQLClient.h"
#include "VintoraCore/Databases/MySQLProxy.h"
#include "VintoraCore/Databases/UnixSocket.h"
#include "VintoraCore/Offload/OffloadPaths.h"
#include "VintoraCore/Offload/OffloadProcedure.h"
#include "VintoraCore/Offload/OffloadRecovery.h"
#include "VintoraCore/Offload/OffloadTransfer.h"
#include "VintoraCore/Offload/RestoreProcedure.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Records/DriveOperationLock.h"
#include "VintoraCore/Records/VintoraFolders.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Sites/LiveDatabaseDump.h"
#include "VintoraCore/Sites/MultisiteDetector.h"
#include "VintoraCore/Support/Shell.h"

#include <QStorageInfo>

namespace {

class LiveDatabases final : public OffloadDatabases {
public:
    std::optional<QString> databaseName(const Domain& site) override
    {
        return DatabaseSniffer::shared().getDatabaseName(site);
    }
    std::optional<QString> databaseHost(const Domain& site) override
    {
        return DatabaseSniffer::shared().detectDatabaseHost(site);
    }
    qint64 databaseBytes(const Domain& site) override { return DatabaseSniffer::shared().getDatabaseBytes(site); }
    QString dumpCommand(const QString& name) override { return MySQLClient::shared().dumpCommand(name); }
    QString driveServerID(const QString& destination) override { return ExternalDatabase::instanceID(destination); }
    // An offload or a restore is asked for there and then: a server that crashed before, as one does when its drive
    // is pulled, gets the one deliberate retry that Start databases would give it, and fails with its report again
    // when its data is damaged.
    void startDriveServer(const QString& id, const QString& dataDir) override
    {
        ExternalDatabase::shared().initialize(dataDir);
        ExternalDatabase::shared().start(id, dataDir, true);
    }
    void resumeDriveServer(const QString& id, const QString& dataDir) override
    {
        ExternalDatabase::shared().start(id, dataDir, true);
    }
    void retireDriveServer(const QString& id) override
    {
        ExternalDatabase::shared().stop(id);
        ExternalDatabase::shared().removeAgent(id);
    }
    bool databaseExists(const QString& name, const Instance& instance) override
    {
        return MySQLClient::shared().databaseExists(name, instance);
    }
    qint64 tableCount(const QString& name, const Instance& instance) override
    {
        return MySQLClient::shared().tableCount(name, instance);
    }
    QMap<QString, QString> tableChecksums(const QString& name, const Instance& instance) override
    {
        return MySQLClient::shared().tableChecksums(name, instance);
    }
    void importDump(const QString& name, const QString& file, const Instance& instance) override
    {
        MySQLClient::shared().importDump(name, file, instance);
    }
    void dropDatabase(const QString& name, const Instance& instance) override
    {
        MySQLClient::shared().dropDatabase(name, instance);
    }
    void copyToMain(const QString& name, const QString& id) override { MySQLClient::shared().copyToMain(name, id); }
};

class LiveControl final : public DriveServerControl {
public:
    bool isRunning(const QString& id) const override { return servers().isRunning(id); }
    std::optional<QString> crashReport(const QString& id) const override { return servers().crashReport(id); }
    bool start(const QString& id, const QString& dataDir, bool retry) override
    {
        return servers().start(id, dataDir, retry);
    }
    StopOutcome stop(const QString& id) override { return servers().stop(id); }
    void restart(const QString& id, const QString& dataDir) override { servers().restart(id, dataDir); }
    bool discard(const QString& id) override { return servers().discard(id); }
    void removeAgent(const QString& id) override { servers().removeAgent(id); }
    QList<ExternalDatabase::ActiveWork> activeWork(const QString& id) const override
    {
        return servers().activeWork(id);
    }
    QString socketPath(const QString& id) const override { return servers().socketPath(id); }

private:
    static ExternalDatabase& servers() { return ExternalDatabase::shared(); }
};

} // namespace

OffloadEngine& OffloadEngine::shared()
{
    static OffloadEngine engine;
    return engine;
}

OffloadEngine::OffloadEngine()
    : m_manager(OffloadManager::shared())
    , m_databases(std::make_unique<LiveDatabases>())
    , m_control(std::make_unique<LiveControl>())
{
    m_servers = std::make_unique<DriveServers>(DriveServers::Setting{
        .records =
            [this] {
                m_manager.reloadState();
                return m_manager.records();
            },
        .control = m_control.get(),
        .pause = [] { Clock::system().sleep(std::chrono::seconds(1)); },
        .severalPeople = [] { return LocalAccounts::people().size() >= 2; },
        .routerRuns = [] { return UnixSocket::answers(MySQLProxy::localSocket()); },
    });
    m_surroundings = {
        .sites = [] { return ConfigFileManager::shared().parseDomains(); },
        .saveSites =
            [](const QList<Domain>& sites) {
                ConfigFileManager::shared().save(sites, {.restart = true, .authoritative = false});
            },
        .saveServing =
            [](const QList<Domain>& sites) {
                ConfigFileManager::shared().save(sites, {.restart = true, .authoritative = false, .sameSites = true});
            },
        .resyncPools = [] { ConfigFileManager::shared().resyncPools(); },
        .projectName = [](const QString& root) { return MultisiteDetector::projectName(root); },
        .localDumpFolder = [](const Domain& site) { return liveDatabaseDump().localDirectory(site); },
        .restoreDumps = [](const QString& from,
                           const QString& label) { liveDatabaseDump().restoreDriveDumps(from, label); },
        .pinMemory =
            [](const QString& siteRoot, const QString& localRoot, const QString& subpath) {
                ClaudeMemory::pin(siteRoot, localRoot, subpath.isEmpty() ? std::nullopt : std::optional(subpath));
            },
        .linkSites = [] { return ConfigStore::shared().config().linkOffloadedSites(); },
        .freeBytes = [](const QString& path) -> std::optional<qint64> {
            const QStorageInfo volume(path);
            if (!volume.isValid() || volume.bytesAvailable() < 0)
                return std::nullopt;
            return volume.bytesAvailable();
        },
        .checkVolume = OffloadTransfer::checkVolumeSuitableForDatabase,
        .home = QDir::homePath(),
        .lockFile = DriveOperationLock::defaultPath(),
        .sitesLockFile = vintoraConfigFile(QStringLiteral("sites.lock")),
    };
}

QList<Domain> OffloadEngine::membersToMove(const Domain& site) const
{
    return OffloadPaths::membersToMove(site, ConfigFileManager::shared().parseDomains());
}

void OffloadEngine::offload(const Domain& site, const QString& destination, OffloadMode mode)
{
    OffloadProcedure(m_manager, *m_databases, ShellRunner::shared(), m_surroundings).offload(site, destination, mode);
}

void OffloadEngine::restore(const Domain& site)
{
    RestoreProcedure(m_manager, *m_databases, ShellRunner::shared(), m_surroundings).restore(site);
}

void OffloadEngine::recoverOffload(const QString& folder)
{
    OffloadRecovery::recoverOffload(
        {.manager = &m_manager, .databases = m_databases.get(), .links = {.linksEnabled = m_surroundings.linkSites()}},
        folder);
}

void OffloadEngine::markManuallyRestored(const QString& site)
{
    OffloadRecovery::markManuallyRestored({.manager = &m_manager, .databases = m_databases.get()}, site);
}

QList<SiteLinkReport> OffloadEngine::syncSiteLinks(bool remove, bool includingHeld)
{
    m_manager.reloadState();
    return ::syncSiteLinks(
        m_manager.records(), m_manager.renameJournal(),
        {.remove = remove, .includingHeld = includingHeld, .linksEnabled = m_surroundings.linkSites()});
}

QList<PinnedSite> OffloadEngine::pinClaudeMemory(const MemoryPinningOptions& options)
{
    m_manager.reloadState();
    return ::pinClaudeMemory(m_manager.records(), m_manager.renameJournal(), options,
                             [](const QString& site, const QString& local, const std::optional<QString>& subpath) {
                                 return ClaudeMemory::pin(site, local, subpath);
                             });
}
