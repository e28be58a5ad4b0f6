#include "VintoraCore/Drives/DriveFolderRename.h"
#include "VintoraCore/Drives/SafeEject.h"
#include "VintoraCore/Nginx/NginxManager.h"
#include "VintoraCore/Records/OffloadRecordStore.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "vnta/Commands/Commands.h"
#include "vnta/Commands/DriveCommands.h"
#include "vnta/Commands/Unwired.h"

#include <QTextStream>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {

// The drive database servers while this build cannot steer them: a drive that holds none is handled in full, and
// one that holds a server is refused before anything is stopped.
class UncontrolledDriveDatabases final : public DriveDatabases {
public:
    bool isRunning(const QString&) const override { return false; }
    std::optional<QString> crashReport(const QString&) const override { return std::nullopt; }
    StopOutcome stop(const QString&) override { refuse(); }
    void removeAgent(const QString&) override { refuse(); }
    void start(const QString&, const QString&) override { refuse(); }
    QStringList activeWork(const QString& path) override
    {
        if (hasServers(path))
            refuse();
        return {};
    }
    QList<Stopped> stopAll(const QString& path) override
    {
        if (hasServers(path))
            refuse();
        return {};
    }

private:
    [[noreturn]] static void refuse() { notInThisVersion(QStringLiteral("Controlling drive database servers")); }

    static bool hasServers(const QString& path)
    {
        const QString prefix = path.endsWith(u'/') ? path : path + u'/';
        OffloadRecordStore::shared().refresh();
        for (const OffloadRecord& record : OffloadRecordStore::shared().records()) {
            if (record.mode == OffloadMode::external && record.dbInstance
                && (record.serverDataDir() + u'/').startsWith(prefix))
                return true;
        }
        return false;
    }
};

UncontrolledDriveDatabases& liveDatabases()
{
    static UncontrolledDriveDatabases databases;
    return databases;
}

void sendSignal(pid_t pid, int signal)
{
    ::kill(pid, signal);
}

SafeEject& liveEject()
{
    static SafeEject eject({
        .databases = &liveDatabases(),
        .release = &DriveRelease::shared(),
        .runner = &ShellRunner::shared(),
        .currentUser = DriveHolders::currentUser(),
        .ownPid = ::getpid(),
        .signal = sendSignal,
    });
    return eject;
}

DriveFolderRename& liveRename()
{
    static DriveFolderRename rename({
        .system =
            {
                .records = &OffloadRecordStore::shared(),
                .databases = &liveDatabases(),
                .release = &DriveRelease::shared(),
                .multisite = &MultisiteDetector::shared(),
                .sites = [] { return ConfigFileManager::shared().parseDomains(); },
            },
        .runner = &ShellRunner::shared(),
        .usesNginx = [](const QList<Domain>& sites) { return ConfigFileManager::shared().usesNginx(sites); },
        .nginxInstalled = [] { return NginxManager::shared().isInstalled(); },
        .currentUser = DriveHolders::currentUser(),
        .ownPid = ::getpid(),
        .signal = sendSignal,
    });
    OffloadRecordStore::shared().refresh();
    return rename;
}

} // namespace

DriveControl DriveControl::live()
{
    // The links, offline pages, agent memory and repointing that a rename carries along belong to the offload
    // engine; until this build has it, a rename is planned but not begun, so that no journal is left half-way.
    const auto withoutOffloadEngine = [] { notInThisVersion(QStringLiteral("Renaming a folder of offloaded sites")); };
    return {
        .eject = [](const QString& volume, bool close, bool interrupt,
                    const Progress& progress) { return liveEject().eject(volume, close, interrupt, progress); },
        .preflight = [](const QString& folder, const QString& name) { return liveRename().preflight(folder, name); },
        .rename = [withoutOffloadEngine](const FolderRenamePlan&, bool, const Progress&) { withoutOffloadEngine(); },
        .resume = [withoutOffloadEngine](FolderRenameJournal::Direction, const Progress&) { withoutOffloadEngine(); },
        .readLine = []() -> std::optional<QString> {
            std::fflush(stdout);
            QTextStream input(stdin);
            QString line;
            if (!input.readLineInto(&line))
                return std::nullopt;
            return line;
        },
    };
}

namespace Commands {

int eject(const Invocation& invocation)
{
    return eject(invocation, DriveControl::live());
}

int renameFolder(const Invocation& invocation)
{
    return renameFolder(invocation, DriveControl::live());
}

} // namespace Commands
