#include "VintoraCore/Nginx/NginxManager.h"
#include "VintoraCore/PHP/FPMManager.h"
#include "VintoraCore/Records/EnvironmentStore.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "vnta/Commands/Commands.h"
#include "vnta/Commands/LogsCommand.h"

#include <chrono>
#include <csignal>
#include <thread>

SiteLogs SiteLogs::live()
{
    return {
        .sites = [] { return ConfigFileManager::shared().parseDomains(); },
        .environment =
            [](const QString& site) {
                EnvironmentStore::shared().reload();
                return EnvironmentStore::shared().environment(site);
            },
        .sources =
            [](const Domain& site, const std::optional<SiteEnvironment>& environment) {
                // With several accounts nginx cannot write into the site's Apache log folder, which is root's, and
                // keeps the logs of its sites in a folder of its own.
                const QString folder = environment && environment->usesNginx()
                                           ? NginxManager::shared().siteLogFolder(site)
                                           : ConfigFileManager::shared().getLogsDirectory(site);
                return LogSources::sources(site, environment, folder, FPMManager::shared().rootPath());
            },
        .follow =
            [](LogTailer& tailer, const LogTailer::Lines& lines) {
                tailer.start(lines);
                // Following ends with Ctrl-C, and there is nothing to put back when it comes.
                std::signal(SIGINT, SIG_DFL);
                // The command thread only keeps the tailer alive from here on.
                for (;;)
                    std::this_thread::sleep_for(std::chrono::hours(1));
            },
    };
}

namespace Commands {

int logs(const Invocation& invocation)
{
    return logs(invocation, SiteLogs::live());
}

} // namespace Commands
