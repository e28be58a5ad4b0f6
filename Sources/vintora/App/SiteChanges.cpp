#include "vintora/App/SiteChanges.h"

#include "VintoraCore/Records/EnvironmentStore.h"
#include "VintoraCore/Records/OffloadRecordStore.h"
#include "vintora/App/ConfigRejection.h"
#include "vintora/App/WindowContext.h"
#include "vintora/App/WindowSheets.h"
#include "vintora/Controls/WindowDialogs.h"
#include "vintora/Forms/SiteSheets.h"
#include "vintora/MainWindow/MainWindow.h"
#include "vintora/Models/RecipeRunModel.h"
#include "vintora/Models/SiteActions.h"
#include "vintora/Models/SiteEditCheck.h"
#include "vintora/Models/SiteListModel.h"
#include "vintora/Models/SiteSaves.h"
#include "vintora/Setup/NginxSetupSheet.h"
#include "vintora/Setup/PHPInstallProgressSheet.h"
#include "vintora/Templates/TemplatePicker.h"
#include "vintora/Templates/TemplateSheetModel.h"

#include <memory>

namespace {

using InstallSheet = std::shared_ptr<QPointer<PHPInstallProgressSheet>>;

// Installs the missing PHP version under a progress sheet that the user cannot dismiss. The sheet stays up through
// the save that follows, until the change has ended.
QCoro::Task<SiteEnvironmentApplier::InstallResult> installShowing(QPointer<MainWindow> window, InstallSheet sheet,
                                                                  QString title, Recipe recipe)
{
    if (!window)
        co_return SiteEnvironmentApplier::InstallResult{.error = QStringLiteral("The window closed.")};
    QPointer model(new RecipeRunModel(RecipeServices::live(), window));
    auto* shown = new PHPInstallProgressSheet(*model, title, window);
    model->setParent(shown);
    shown->setAttribute(Qt::WA_DeleteOnClose);
    *sheet = shown;
    shown->open();
    const bool succeeded = co_await model->run(std::move(recipe));
    co_return SiteEnvironmentApplier::InstallResult{
        .succeeded = succeeded, .error = succeeded || !model ? std::nullopt : model->errorMessage()};
}

// The live services, with the install shown over `window` in `sheet`.
SiteChangeServices servicesShowing(QPointer<MainWindow> window, InstallSheet sheet, const SiteChangeRequest& request)
{
    SiteChangeServices services = SiteChangeServices::live();
    const QString title =
        QStringLiteral("Installing PHP ") + (request.environment ? request.environment->phpVersion : QString());
    services.install = [window, sheet, title](Recipe recipe) {
        return installShowing(window, sheet, title, std::move(recipe));
    };
    return services;
}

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
                    return new TemplatePicker(php.supportsFPM, TemplateData::templates(), TemplateData::php(),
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
QCoro::Task<> addNewSite(QPointer<WindowContext> commands, NewSite added)
{
    co_await applySiteChange(commands, added.request());
    if (!commands)
        co_return;
    if (const auto applying = templateToApply(added, commands->sites().domains()))
        openTemplateSheet(*commands, {.domain = applying->site,
                                      .siteTemplate = *applying->siteTemplate,
                                      .options = applying->options,
                                      .autoApply = applying->autoApply,
                                      .justAdded = true});
}

} // namespace

void openNewSite(WindowContext& commands)
{
    MainWindow& window = commands.window();
    NewSiteSheet::Services services = NewSiteSheet::Services::live();
    services.php = sitePHPServices();
    services.templates = newSiteTemplates(services.php);
    // As last read in the background: the interface thread reads no Apache file.
    services.unmanaged = [sites = QPointer(&commands.sites())] {
        return sites ? sites->unmanaged() : QList<ExistingSite>();
    };
    auto* sheet = new NewSiteSheet(&window, window.domains(), std::move(services));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(sheet, &NewSiteSheet::added, &commands,
                     [commands = QPointer(&commands)](const NewSite& site) { addNewSite(commands, site); });
    sheet->open();
}

void openEditSite(WindowContext& commands, const Domain& site)
{
    MainWindow& window = commands.window();
    EnvironmentStore::shared().reload();
    const SiteEditCheck check{.original = site,
                              .existing = window.domains(),
                              .unmanaged = window.unmanaged(),
                              .offloaded = OffloadRecordStore::shared().records().contains(site.name)};
    auto* sheet =
        new EditSiteSheet(&window, check, EnvironmentStore::shared().environment(site.name), sitePHPServices());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(sheet, &EditSiteSheet::saved, &commands,
                     [commands = QPointer(&commands)](const Domain& original, const Domain& edited,
                                                      const std::optional<SiteEnvironment>& environment) {
                         applySiteChange(commands, {.original = original, .site = edited, .environment = environment});
                     });
    sheet->open();
}

QCoro::Task<> applySiteChange(QPointer<WindowContext> commands, SiteChangeRequest request)
{
    if (!commands)
        co_return;
    // The checks before the save take their time: a quit meanwhile must wait for it as for the save itself.
    const SiteSaves::Asked asked = commands->saves().ask();
    QPointer<SiteSaves> saves(&commands->saves());
    QPointer<MainWindow> window(&commands->window());
    const auto selected = window->selectedDomain();
    const bool wasSelected = !request.original || (selected && selected->name == request.original->name);
    const auto installSheet = std::make_shared<QPointer<PHPInstallProgressSheet>>();
    const SiteChangeResult result =
        co_await saveSiteChange(saves, request, servicesShowing(window, installSheet, request));
    if (*installSheet)
        (*installSheet)->finish();
    if (!commands)
        co_return;
    if (result.outcome) {
        commands->sites().take(*result.outcome);
        commands->reportSave(*result.outcome);
    }
    if (result.message)
        window->dialogs().fail(*result.message);
    if (wasSelected)
        window->select(request.site.name);
    if (auto* rejection = ConfigRejection::of(window); rejection && result.outcome)
        rejection->offer(request, *result.outcome);
}

QCoro::Task<> applyInspectorChange(QPointer<WindowContext> commands, Domain original, Domain edited)
{
    EnvironmentStore::shared().reload();
    co_await applySiteChange(
        commands,
        {.original = original, .site = edited, .environment = EnvironmentStore::shared().environment(original.name)});
}

QCoro::Task<> saveDetailEdit(QPointer<WindowContext> commands, Domain edited)
{
    if (!commands)
        co_return;
    const SiteSaves::Asked asked = commands->saves().ask();
    QPointer<SiteSaves> saves(&commands->saves());
    QPointer<MainWindow> window(&commands->window());
    const QList<Domain> shown = commands->sites().domains();
    const std::optional<Domain> original = siteNamed(shown, edited.name);
    if (!original)
        co_return;
    const Domain before = *original;
    const auto outcome = co_await editSite(saves, shown, before, edited, SiteOperations::EditServices::live());
    if (!commands || !outcome)
        co_return;
    commands->sites().take(*outcome);
    commands->reportSave(*outcome);
    if (auto* rejection = ConfigRejection::of(window))
        rejection->offer({.original = before, .site = edited}, *outcome);
}
