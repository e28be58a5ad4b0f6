#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Sites/SiteImport.h"
#include "VintoraCore/Support/BrewManager.h"
#include "vnta/Commands/UnmanagedSites.h"
#include "vnta/Commands/Unwired.h"

namespace UnmanagedSites {

QList<ExistingSite> current()
{
    return ExistingSites::current(ConfigStore::shared().config(), BrewManager::shared().prefix());
}

std::optional<Domain> clashingSite(const ExistingSite& site, const QList<Domain>& sites)
{
    return ExistingSites::managedSite(site, sites);
}

std::optional<QString> clashProblem(const QStringList& names, const QList<ExistingSite>& unmanaged)
{
    return ExistingSites::clashProblem(names, unmanaged);
}

std::optional<QString> everyAccountNote(const ExistingSite& site)
{
    return ExistingSites::everyAccountNote(site, BrewManager::shared().prefix());
}

std::optional<QString> importProblem(const ExistingSite& site, const QList<Domain>& sites)
{
    return SiteImport::problem(site, sites, SiteImport::PHPSupport::current());
}

QList<Domain> import(const QList<ExistingSite>&, const QList<Domain>&, const std::function<void(const QList<Domain>&)>&)
{
    notInThisVersion(QStringLiteral("Importing a site that Apache serves outside Vintora"));
}

} // namespace UnmanagedSites
