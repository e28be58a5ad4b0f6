#include "vintora/Forms/SiteChangeFlow.h"

#include "VintoraCore/Apache/VhostRenderer.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Records/PinnedSites.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Support/Error.h"
#include "vintora/Forms/LiveRecipe.h"

namespace {

// The list with the change.
SiteChange changeOf(const SiteChangeRequest& request)
{
    return {.apply = [request](QList<Domain> domains) {
        if (!request.original) {
            domains.append(request.site);
            return domains;
        }
        for (Domain& site : domains)
            if (site.name == request.original->name) {
                site = request.site;
                break;
            }
        return domains;
    }};
}

// The save of the PHP step, which must throw what stopped it; the outcome is kept for the window's report.
QCoro::Task<> saveKeeping(QPointer<SiteSaves> saves, SiteChangeRequest request, std::optional<SaveOutcome>* outcome)
{
    if (!saves)
        throw Error(QStringLiteral("The window closed before the save could start."));
    *outcome = co_await saves->save(changeOf(request));
    if ((*outcome)->failure)
        throw Error(*(*outcome)->failure);
}

bool storedUnder(EnvironmentStore& store, const SiteChangeRequest& request)
{
    store.reload();
    return store.environment(request.site.name)
           || (request.original && store.environment(request.original->name).has_value());
}

} // namespace

SiteChange undoSiteChange(const SiteChangeRequest& request)
{
    // The whole list as read: putting back may leave none.
    return {.apply =
                [request](QList<Domain> domains) {
                    for (auto it = domains.begin(); it != domains.end(); ++it)
                        if (it->name == request.site.name) {
                            if (request.original)
                                *it = *request.original;
                            else
                                domains.erase(it);
                            break;
                        }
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
        .movePin = [](const QString& from, const QString& to) { PinnedSites::shared().rename(from, to); }};
}

QCoro::Task<SiteChangeResult> saveSiteChange(QPointer<SiteSaves> saves, SiteChangeRequest request,
                                             SiteChangeServices services)
{
    if (!saves)
        co_return SiteChangeResult{};
    const bool renamed = request.original && request.original->name != request.site.name;
    if (renamed)
        services.movePin(request.original->name, request.site.name);

    EnvironmentStore* store = services.environments.store;
    const bool withPHP =
        services.supportsFPM()
        && (request.environment || co_await background([store, request] { return storedUnder(*store, request); }));
    SiteChangeResult result;
    if (!withPHP) {
        result.outcome = co_await saves->save(changeOf(request));
    } else {
        const SiteEnvironmentApplier::Save save = [saves, request, &result] {
            return saveKeeping(saves, request, &result.outcome);
        };
        const auto applied = co_await SiteEnvironmentApplier::apply(
            request.environment, request.site.name,
            request.original ? std::optional(request.original->name) : std::nullopt, services.environments,
            services.install, save);
        using Kind = SiteEnvironmentApplier::Outcome::Kind;
        if (applied.kind == Kind::savedWithWarning)
            result.message = applied.message;
        if (applied.kind == Kind::rolledBack) {
            QString message = applied.message + QStringLiteral("\n\nThe site and PHP settings were rolled back.");
            if (applied.configWritten && saves) {
                const SaveOutcome restored = co_await saves->save(undoSiteChange(request));
                if (restored.failure)
                    message +=
                        QStringLiteral("\n\nRestoring the previous configuration also failed: ") + *restored.failure;
                result.outcome = restored;
            }
            result.message = message;
            // The failure is in the message; the window reports it once.
            if (result.outcome)
                result.outcome->failure.reset();
        }
    }
    if (renamed && result.outcome
        && std::any_of(result.outcome->sites.cbegin(), result.outcome->sites.cend(),
                       [&](const Domain& site) { return site.name == request.original->name; }))
        services.movePin(request.site.name, request.original->name);
    co_return result;
}
