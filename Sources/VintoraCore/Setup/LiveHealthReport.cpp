#include "VintoraCore/Setup/LiveHealthReport.h"

#include "VintoraCore/Apache/VhostRenderer.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Records/EnvironmentStore.h"
#include "VintoraCore/Records/VintoraFolders.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Support/BrewManager.h"

#include <algorithm>

QList<HealthCheck> liveHealthReport(const QList<PHPVersion>& catalog)
{
    QStringList nginxSites;
    const QMap<QString, SiteEnvironment> environments = EnvironmentStore::shared().all();
    for (auto site = environments.begin(); site != environments.end(); ++site)
        if (site->usesNginx())
            nginxSites.append(site.key());
    nginxSites.sort();

    const AppConfiguration config = ConfigStore::shared().config();
    const bool homebrewApache = VhostSettings::supportsFPM(config, BrewManager::shared().prefix());
    const bool nginxNeedsHTTPS =
        std::ranges::any_of(ConfigFileManager::shared().parseDomains(),
                            [&](const Domain& site) { return site.sslEnabled && nginxSites.contains(site.name); });

    LiveProbe probe(ShellRunner::shared());
    return EnvironmentHealth::evaluate(
        probe, {
                   .environments = environments,
                   .catalog = catalog,
                   .runDir = vintoraConfigFile(QStringLiteral("run")),
                   .mailEnabled = config.mailCatcherEnabled(),
                   .vhostsPath = homebrewApache ? std::optional(config.vhostsPath) : std::nullopt,
                   .nginxSites = nginxSites,
                   .nginxNeedsHTTPS = nginxNeedsHTTPS,
               });
}
