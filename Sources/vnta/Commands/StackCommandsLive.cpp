#include "VintoraCore/Apache/VhostRenderer.h"
#include "VintoraCore/Platform/MachineInfo.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Records/EnvironmentStore.h"
#include "VintoraCore/Records/VintoraFolders.h"
#include "VintoraCore/Setup/BaseStack.h"
#include "VintoraCore/Setup/LiveExecutor.h"
#include "VintoraCore/Setup/SetupDefaults.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Support/BrewManager.h"
#include "vnta/Commands/Commands.h"
#include "vnta/Commands/StackCommands.h"

namespace {

QList<HealthCheck> liveHealth(const QList<PHPVersion>& catalog)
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

} // namespace

StackCommands StackCommands::live()
{
    return {
        .phpCatalog = [] { return PHPCatalog::load(); },
        .health = liveHealth,
        .brewPath = [] { return BrewManager::shared().brewPath(); },
        .intelNotice = [] { return IntelNotice::text(BrewManager::shared().prefix(), MachineInfo::architecture()); },
        .runRecipe =
            [](const Recipe& recipe, const RecipeRunner::Progress& progress) {
                LiveExecutor executor;
                const LiveSatisfaction satisfaction;
                return RecipeRunner::run(
                    recipe, executor, [&](const RecipeStep& step) { return satisfaction.isSatisfied(step); }, progress);
            },
        .setDefaultPHP =
            [](const QString& version) {
                ConfigStore::shared().update([&](AppConfiguration& config) { config.defaultPHPVersion = version; });
            },
        .apacheNote =
            [] {
                CommandRunning& runner = ShellRunner::shared();
                const bool running = ApacheStartNote::isRunning(runner);
                const bool service = ApacheStartNote::isService(runner);
                return ApacheStartNote::note(running, service, ConfigStore::shared().config());
            },
    };
}

namespace Commands {

int stack(const Invocation& invocation)
{
    return stack(invocation, StackCommands::live());
}

} // namespace Commands
