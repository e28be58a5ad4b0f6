#include "vintora/App/SiteChanges.h"

#include "VintoraCore/Records/EnvironmentStore.h"
#include "VintoraCore/Records/OffloadRecordStore.h"
#include "vintora/App/ConfigRejection.h"
#include "vintora/App/WindowSheets.h"
#include "vintora/Controls/WindowDialogs.h"
#include "vintora/Forms/SiteEditCheck.h"
#include "vintora/Forms/SiteSheets.h"
#include "vintora/MainWindow/MainWindow.h"
#include "vintora/Models/SiteActions.h"
#include "vintora/Models/SiteSaves.h"
#include "vintora/Setup/NginxSetupSheet.h"
#include "vintora/Templates/TemplatePicker.h"
#include "vintora/Templates/TemplateSheetModel.h"

namespace {

// The nginx setup opens over the form that offers it.
PHPSectionServices sitePHPServices()
{
    PHPSectionServices services = PHPSectionServices::live();
    services.server.openNginxSetup = [](QWidget* window, std::function<void()> finished) {
        auto* sheet = new NginxSetupSheet(std::move(finished), window);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    };
    return services;
}

NewSiteTemplates newSiteTemplates(const PHPSectionServices& php)
{
    const TemplatePlanServices planning = TemplatePlanServices::live();
    return {.section =
                [php] {
                    return new TemplatePicker(php.supportsFPM(), TemplateData::templates(), TemplateData::php(),
                                              php.server);
                },
            .unsupported = planning.unsupported,
            .needsConfirmation =
                [preview = planning.preview](const SiteTemplate& siteTemplate, const Domain& site,
                                             const TemplateOptions& options) {
                    return preview(siteTemplate, site, options, false).needsConfirmation();
                }};
}

// The new site is saved first; the template follows only when the list read back after the save holds the site.
QCoro::Task<> addNewSite(QPointer<MainWindow> window, QPointer<SiteSaves> saves, NewSite added)
{
    co_await applySiteChange(window, saves, added.request());
    if (!window)
        co_return;
    if (const auto applying = templateToApply(added, window->domains()))
        openTemplateSheet(*window, {.domain = applying->site,
                                    .siteTemplate = *applying->siteTemplate,
                                    .options = applying->options,
                                    .autoApply = applying->autoApply,
                                    .justAdded = true});
}

} // namespace

void openNewSite(MainWindow& window, SiteSaves& saves)
{
    NewSiteSheet::Services services = NewSiteSheet::Services::live();
    services.php = sitePHPServices();
    services.templates = newSiteTemplates(services.php);
    auto* sheet = new NewSiteSheet(&window, window.domains(), std::move(services));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(sheet, &NewSiteSheet::added, &window,
                     [window = QPointer(&window), saves = QPointer(&saves)](const NewSite& site) {
                         addNewSite(window, saves, site);
                     });
    sheet->open();
}

void openEditSite(MainWindow& window, SiteSaves& saves, const Domain& site)
{
    EnvironmentStore::shared().reload();
    const SiteEditCheck check{.original = site,
                              .existing = window.domains(),
                              .unmanaged = window.unmanaged(),
                              .offloaded = OffloadRecordStore::shared().records().contains(site.name)};
    auto* sheet =
        new EditSiteSheet(&window, check, EnvironmentStore::shared().environment(site.name), sitePHPServices());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(
        sheet, &EditSiteSheet::saved, &window,
        [window = QPointer(&window), saves = QPointer(&saves)](const Domain& original, const Domain& edited,
                                                               const std::optional<SiteEnvironment>& environment) {
            applySiteChange(window, saves, {.original = original, .site = edited, .environment = environment});
        });
    sheet->open();
}

QCoro::Task<> applySiteChange(QPointer<MainWindow> window, QPointer<SiteSaves> saves, SiteChangeRequest request)
{
    if (!window)
        co_return;
    const auto selected = window->selectedDomain();
    const bool wasSelected = !request.original || (selected && selected->name == request.original->name);
    const SiteChangeResult result = co_await saveSiteChange(saves, request, SiteChangeServices::live());
    if (!window)
        co_return;
    if (result.outcome)
        window->reportSave(*result.outcome);
    if (result.message)
        window->dialogs().fail(*result.message);
    window->loadDomains();
    if (wasSelected)
        window->select(request.site.name);
    if (auto* rejection = ConfigRejection::of(window); rejection && result.outcome)
        rejection->offer(request, *result.outcome);
}

QCoro::Task<> applyInspectorChange(QPointer<MainWindow> window, QPointer<SiteSaves> saves, Domain original,
                                   Domain edited)
{
    EnvironmentStore::shared().reload();
    co_await applySiteChange(
        window, saves,
        {.original = original, .site = edited, .environment = EnvironmentStore::shared().environment(original.name)});
}

QCoro::Task<> saveDetailEdit(QPointer<MainWindow> window, QPointer<SiteSaves> saves, Domain edited)
{
    if (!window)
        co_return;
    const QList<Domain> shown = window->domains();
    const auto original =
        std::find_if(shown.cbegin(), shown.cend(), [&](const Domain& site) { return site.name == edited.name; });
    if (original == shown.cend())
        co_return;
    const Domain before = *original;
    const auto outcome = co_await editSite(saves, shown, before, edited, [](const QString&, const QString&) {});
    if (!window || !outcome)
        co_return;
    window->reportSave(*outcome);
    window->loadDomains();
    if (auto* rejection = ConfigRejection::of(window))
        rejection->offer({.original = before, .site = edited}, *outcome);
}
