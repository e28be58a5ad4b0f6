#include "VintoraCore/Databases/ExternalDatabase.h"
#include "VintoraCore/Offload/OffloadEngine.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "vnta/Commands/Commands.h"
#include "vnta/Commands/OffloadCommands.h"

#include <QObject>

namespace {

// Prints every step the engine announces while `work` runs.
void withProgress(const OffloadCommandServices::Progress& progress, const std::function<void()>& work)
{
    OffloadManager& manager = OffloadEngine::shared().manager();
    const auto connection = QObject::connect(&manager, &OffloadManager::progressChanged, progress);
    struct Disconnect {
        QMetaObject::Connection connection;
        ~Disconnect() { QObject::disconnect(connection); }
    } disconnect{connection};
    work();
}

} // namespace

OffloadCommandServices OffloadCommandServices::live()
{
    return {
        .sites = [] { return ConfigFileManager::shared().parseDomains(); },
        .records =
            [] {
                OffloadEngine::shared().manager().reloadState();
                return OffloadEngine::shared().manager().records();
            },
        .groupRecords =
            [](const OffloadRecord& record) { return OffloadEngine::shared().manager().groupRecords(record); },
        .membersToMove = [](const Domain& site) { return OffloadEngine::shared().membersToMove(site); },
        .offload =
            [](const Domain& site, const QString& destination, OffloadMode mode, const Progress& progress) {
                withProgress(progress, [&] { OffloadEngine::shared().offload(site, destination, mode); });
            },
        .restore =
            [](const Domain& site, const Progress& progress) {
                withProgress(progress, [&] { OffloadEngine::shared().restore(site); });
            },
        .recover = [](const QString& folder) { OffloadEngine::shared().recoverOffload(folder); },
        .syncSiteLinks = [](bool remove) { return OffloadEngine::shared().syncSiteLinks(remove, false); },
        .pinMemory = [] { return OffloadEngine::shared().pinClaudeMemory({.force = true}); },
        .startServers = [] { OffloadEngine::shared().servers().startAll(true); },
        .stopServers = [] { return OffloadEngine::shared().servers().stopAll(); },
        .serverRunning = [](const QString& id) { return ExternalDatabase::shared().isRunning(id); },
        .crashReport = [](const QString& id) { return ExternalDatabase::shared().crashReport(id); },
        .agentInstalled = [](const QString& id) { return ExternalDatabase::shared().agentInstalled(id); },
    };
}

namespace Commands {

int offload(const Invocation& invocation)
{
    return offload(invocation, OffloadCommandServices::live());
}

int restoreSite(const Invocation& invocation)
{
    return restoreSite(invocation, OffloadCommandServices::live());
}

int recoverOffload(const Invocation& invocation)
{
    return recoverOffload(invocation, OffloadCommandServices::live());
}

int siteLinks(const Invocation& invocation)
{
    return siteLinks(invocation, OffloadCommandServices::live());
}

int claudeMemory(const Invocation& invocation)
{
    return claudeMemory(invocation, OffloadCommandServices::live());
}

int extdb(const Invocation& invocation)
{
    return extdb(invocation, OffloadCommandServices::live());
}

} // namespace Commands
