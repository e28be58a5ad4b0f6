#include "vintora/Models/SiteChangeFlow.h"

#include "VintoraCore/Apache/VhostRenderer.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Support/Error.h"
#include "vintora/Models/LiveRecipe.h"

#include <memory>

namespace {

// The list with the change, checked against the list as it is when the save starts, which another program may have
// changed since the form was filled in.
SiteChange changeOf(const SiteChangeRequest& request, const SiteChangeServices& services)
{
    if (!request.original)
        return SiteOperations::add({.site = request.site}, services.adding);
    return SiteOperations::edit({.original = *request.original, .edited = request.site}, services.editing);
}

// The save of the PHP step, which must throw what stopped it; the outcome is kept for the window's report.
QCoro::Task<> saveKeeping(QPointer<SiteSaves> saves, SiteChangeRequest request, SiteChangeServices services,
                          std::optional<SaveOutcome>* outcome)
{
    if (!saves)
        std::rethrow_exception(SaveOutcome::closedBeforeSaving().error);
    *outcome = co_await saves->save(changeOf(request, services));
    if (!(*outcome)->failure)
        co_return;
    if ((*outcome)->error)
        std::rethrow_exception((*outcome)->error);
    throw Error(*(*outcome)->failure);
}

// The save stands although one of its syncs failed: that failure is the PHP step's warning now.
void keepWithWarning(std::optional<SaveOutcome>& outcome)
{
    if (!outcome)
        return;
    outcome->saved = true;
    outcome->failure.reset();
    outcome->error = nullptr;
}

// What a PHP-path save that stands leaves to the user, in this order: the other version's PHP-FPM, the Composer pin,
// the certificate. The certificate's line is taken from the outcome, so that it is told once.
QCoro::Task<std::optional<QString>> warningsAfter(SiteEnvironmentApplier::Outcome applied,
                                                  std::optional<SaveOutcome>* outcome, SiteChangeRequest request,
                                                  SiteChangeServices services)
{
    QStringList warnings;
    if (applied.kind == SiteEnvironmentApplier::Outcome::Kind::savedWithWarning)
        warnings.append(applied.message);
    const std::optional<QString> version =
        request.environment ? std::optional(request.environment->phpVersion) : std::nullopt;
    const auto pin = co_await background(
        [follow = services.followComposer, docroot = request.site.path, version] { return follow(docroot, version); });
    if (pin && pin->needsAttention)
        warnings.append(pin->message);
    if (*outcome && (*outcome)->certificateWarning)
        warnings.append(*std::exchange((*outcome)->certificateWarning, std::nullopt));
    co_return warnings.isEmpty() ? std::nullopt : std::optional(warnings.join(QStringLiteral("\n\n")));
}

// Tells the failed PHP step and saves the previous list again when the failed save had written files.
QCoro::Task<> rollBack(SiteEnvironmentApplier::Outcome applied, QPointer<SiteSaves> saves, SiteChangeRequest request,
                       SiteOperations::EditServices editing, SiteChangeResult* result)
{
    QString message = applied.message + QStringLiteral("\n\nThe site and PHP settings were rolled back.");
    if (applied.configWritten && saves) {
        const SaveOutcome restored = co_await saves->save(undoSiteChange(request, editing));
        if (restored.failure)
            message += QStringLiteral("\n\nRestoring the previous configuration also failed: ") + *restored.failure;
        result->outcome = restored;
        // The failure is in the message; the window reports it once.
        result->outcome->failure.reset();
    }
    result->message = message;
}

bool storedUnder(EnvironmentStore& store, const SiteChangeRequest& request)
{
    store.reload();
    return store.environment(request.site.name)
           || (request.original && store.environment(request.original->name).has_value());
}

} // namespace

SiteChange undoSiteChange(const SiteChangeRequest& request, const SiteOperations::EditServices& editing)
{
    if (request.original) {
        const SiteChange back = SiteOperations::edit({.original = request.site, .edited = *request.original}, editing);
        // A failed save may have written nothing: the list as read is then saved again as it is, and the pin stays.
        const auto changed = std::make_shared<bool>(false);
        return {.apply =
                    [back, changed, name = request.site.name](QList<Domain> domains) {
                        *changed = siteNamed(domains, name).has_value();
                        return *changed ? back.apply(domains) : domains;
                    },
                .authoritative = true,
                .stage =
                    [back, changed] {
                        if (*changed)
                            back.stage();
                    },
                .settle =
                    [back, changed](const SaveOutcome& saved) {
                        if (*changed)
                            back.settle(saved);
                    }};
    }
    // The whole list as read: putting back may leave none.
    return {.apply =
                [request](QList<Domain> domains) {
                    domains.removeIf([&](const Domain& site) { return site.name == request.site.name; });
                    return domains;
                },
            .authoritative = true};
}

SiteChangeServices SiteChangeServices::live()
{
    return {
        .install = [](Recipe recipe) -> QCoro::Task<SiteEnvironmentApplier::InstallResult> {
            const auto failure = co_await runRecipeLive(std::move(recipe));
            co_return SiteEnvironmentApplier::InstallResult{.succeeded = !failure, .error = failure};
        },
        .supportsFPM =
            [] { return VhostSettings::supportsFPM(ConfigStore::shared().config(), BrewManager::shared().prefix()); },
        .followComposer = ComposerPlatform::followSitePHP,
        .adding = SiteOperations::AddServices::live(),
        .editing = SiteOperations::EditServices::live()};
}

QCoro::Task<SiteChangeResult> saveSiteChange(QPointer<SiteSaves> saves, SiteChangeRequest request,
                                             SiteChangeServices services)
{
    if (!saves)
        co_return SiteChangeResult{};
    if (request.original) {
        SiteFiles& files = saves->files();
        const bool listed = co_await background(
            [&files, name = request.original->name] { return siteNamed(files.read(), name).has_value(); });
        if (!listed || !saves)
            co_return SiteChangeResult{};
    }
    EnvironmentStore* store = services.environments.store;
    const bool withPHP =
        services.supportsFPM()
        && (request.environment || co_await background([store, request] { return storedUnder(*store, request); }));
    SiteChangeResult result;
    bool rolledBack = false;
    if (!withPHP) {
        result.outcome = co_await saves->save(changeOf(request, services));
    } else {
        const SiteEnvironmentApplier::Save save = [saves, request, services, &result] {
            return saveKeeping(saves, request, services, &result.outcome);
        };
        const auto applied = co_await SiteEnvironmentApplier::apply(
            request.environment, request.site.name,
            request.original ? std::optional(request.original->name) : std::nullopt, services.environments,
            services.install, save);
        rolledBack = applied.kind == SiteEnvironmentApplier::Outcome::Kind::rolledBack;
        if (rolledBack) {
            co_await rollBack(applied, saves, request, services.editing, &result);
        } else {
            keepWithWarning(result.outcome);
            result.message = co_await warningsAfter(applied, &result.outcome, request, services);
        }
    }
    // A rolled-back save that wrote nothing went nowhere: no reload to record, nothing to tell but the message.
    if (rolledBack && result.outcome && !result.outcome->saved)
        result.outcome.reset();
    co_return result;
}
