#include "VintoraCore/Drives/DriveFolderRename.h"
#include "VintoraCore/Drives/EngineDrives.h"
#include "VintoraCore/Drives/SafeEject.h"
#include "VintoraCore/Nginx/NginxManager.h"
#include "VintoraCore/Records/OffloadRecordStore.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "vnta/Commands/Commands.h"
#include "vnta/Commands/DriveCommands.h"

#include <QTextStream>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {

DriveDatabases& liveDatabases()
{
    return EngineDriveDatabases::shared();
}

void sendSignal(pid_t pid, int signal)
{
    ::kill(pid, signal);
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
                .hooks = engineSiteHooks(),
                .warn = [](const QString& text) { printWarning(text); },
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
    return {
        .eject = [](const QString& volume, bool close, bool interrupt,
                    const Progress& progress) { return SafeEject::shared().eject(volume, close, interrupt, progress); },
        .preflight = [](const QString& folder, const QString& name) { return liveRename().preflight(folder, name); },
        .rename = [](const FolderRenamePlan& plan, bool closeSessions,
                     const Progress& progress) { liveRename().rename(plan, closeSessions, progress); },
        .resume = [](FolderRenameJournal::Direction direction,
                     const Progress& progress) { liveRename().resume(direction, progress); },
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
