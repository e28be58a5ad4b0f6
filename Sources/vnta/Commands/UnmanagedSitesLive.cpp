#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Setup/SetupDefaults.h"
#include "VintoraCore/Sites/SiteImport.h"
#include "VintoraCore/Support/BrewManager.h"
#include "vnta/Commands/UnmanagedSites.h"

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

QList<Domain> import(const QList<ExistingSite>& chosen, const QList<Domain>& sites,
                     const std::function<void(const QList<Domain>&)>& save)
{
    return SiteImport::run(chosen, sites,
                           {.php = SiteImport::PHPSupport::current(),
                            .phpVersion = [] { return SiteImport::installedNewSitePHP(NewSitePHP::current()); },
                            .save = save});
}

} // namespace UnmanagedSites
