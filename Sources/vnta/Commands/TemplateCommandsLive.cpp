#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Records/OffloadRecordStore.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Templates/TemplateExecutor.h"
#include "vnta/Commands/Commands.h"
#include "vnta/Commands/TemplateCommands.h"

TemplateWorld TemplateWorld::live()
{
    static LiveTemplateDatabase database;
    return {
        .phpCatalog = [] { return PHPCatalog::load(); },
        .templates =
            [](const QList<PHPVersion>& catalog) {
                return TemplateCatalog::load(TemplateCatalog::defaultOverridePath(), catalog);
            },
        .sites = [] { return ConfigFileManager::shared().parseDomains(); },
        .isOffloaded =
            [](const QString& site) {
                OffloadRecordStore::shared().refresh();
                return OffloadRecordStore::shared().records().contains(site);
            },
        .unsupportedReason =
            [](const SiteTemplate& siteTemplate, bool isOffloaded) {
                return TemplateApplyService::unsupportedReason(
                    siteTemplate, isOffloaded, ConfigStore::shared().config(), BrewManager::shared().prefix());
            },
        .preview =
            [](const SiteTemplate& siteTemplate, const Domain& site, const TemplateOptions& options,
               const QList<PHPVersion>& catalog) {
                return TemplateApplyService::preview(siteTemplate, site, options, false, catalog,
                                                     TemplateApplyService::PreviewFacts::live(database));
            },
        .apply =
            [](const SiteTemplate& siteTemplate, const Domain& site, const TemplateOptions& options,
               const Progress& progress) {
                const TemplateExecutor executor(TemplateExecutor::live(database));
                return executor.apply(siteTemplate, site, options, progress);
            },
        .commit =
            [](const TemplateReport& report, const SiteTemplate& siteTemplate, const QString& site) {
                return TemplateApplyService::commit(SiteFiles::live(), report, siteTemplate, site);
            },
    };
}

namespace Commands {

int templates(const Invocation& invocation)
{
    return templates(invocation, TemplateWorld::live());
}

} // namespace Commands
