#include "VintoraCore/Apache/ApacheModules.h"
#include "VintoraCore/Apache/VhostRenderer.h"
#include "VintoraCore/Mail/MailpitManager.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Records/OffloadRecordStore.h"
#include "VintoraCore/Setup/SetupDefaults.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Sites/LiveDatabaseDump.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Support/ConfigText.h"
#include "vnta/Commands/Commands.h"
#include "vnta/Commands/SiteChanges.h"

#include <QFileInfo>

namespace {

std::optional<QString> homebrewHttpdConf()
{
    const auto prefix = BrewManager::shared().prefix();
    if (!prefix)
        return std::nullopt;
    const QString path = *prefix + QStringLiteral("/etc/httpd/httpd.conf");
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    try {
        return ConfigText::read(path).text;
    } catch (const Error&) {
        // An httpd.conf that cannot be read says nothing about its modules, so no warning is given for it.
        return std::nullopt;
    }
}

} // namespace

SiteChanges SiteChanges::live()
{
    return {
        .lockSites = [] { return std::make_unique<SitesLock>(); },
        .sites = [] { return ConfigFileManager::shared().parseDomains(); },
        .unmanagedSites = UnmanagedSites::current,
        .clashProblem = UnmanagedSites::clashProblem,
        .newSitePHP = NewSitePHP::current,
        .phpCatalog = [] { return PHPCatalog::load(); },
        .isInstalled = [](const QString& formula) { return BrewManager::shared().isInstalled(formula); },
        .environments = &EnvironmentStore::shared(),
        .httpdConf = homebrewHttpdConf,
        .hasApacheModule = ApacheModules::loadsPHPModule,
        .supportsFPM =
            [] { return VhostSettings::supportsFPM(ConfigStore::shared().config(), BrewManager::shared().prefix()); },
        .save =
            [](const QList<Domain>& sites, bool authoritative) {
                ConfigFileManager::shared().save(sites, {.restart = true, .authoritative = authoritative});
            },
        .importSites = UnmanagedSites::import,
        .offloads =
            [] {
                OffloadRecordStore::shared().refresh();
                return OffloadRecordStore::shared().records();
            },
        .removableDatabase =
            [](const Domain& site, const QList<Domain>& sites) {
                return liveDatabaseDump().removableDatabase(site, sites);
            },
        .dumpAndDrop = [](const Domain& site,
                          const QString& database) { return liveDatabaseDump().dumpAndDrop(site, database); },
        .deleteMail = [](const QString& site) { return MailpitManager::shared().deleteMessages(site); },
    };
}

namespace Commands {

int add(const Invocation& invocation)
{
    return add(invocation, SiteChanges::live());
}

int import(const Invocation& invocation)
{
    if (asksForDatabaseImport(invocation, UnmanagedSites::current))
        return importDatabase(invocation);
    return importSites(invocation, SiteChanges::live());
}

int remove(const Invocation& invocation)
{
    return remove(invocation, SiteChanges::live());
}

} // namespace Commands
