#include "vintora/Models/SiteEnvironmentApplier.h"

#include "VintoraCore/PHP/FPMError.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/BrewManager.h"

#include <QSet>

#include <algorithm>
#include <exception>
#include <optional>

namespace SiteEnvironmentApplier {

namespace {

const QString otherVersionWarning = QStringLiteral(
    "The site was saved, but PHP-FPM could not be updated for another PHP version, so sites using it may not work: ");

// The entries under the two names as they were before the step, which a rollback puts back exactly.
struct Snapshot {
    QString previousKey;
    QString domainName;
    std::optional<SiteEnvironment> underPrevious;
    std::optional<SiteEnvironment> underName;

    void putBack(EnvironmentStore& store) const
    {
        restore(store, previousKey, underPrevious);
        restore(store, domainName, underName);
    }

private:
    // An entry that is already as it was is not written again: after a failed write the store holds what the file
    // holds, which may be the old entries still.
    static void restore(EnvironmentStore& store, const QString& key, const std::optional<SiteEnvironment>& entry)
    {
        if (store.environment(key) == entry)
            return;
        if (entry)
            store.set(*entry, key);
        else
            store.remove(key);
    }
};

Snapshot snapshotOf(EnvironmentStore& store, const QString& domainName, const QString& previousKey)
{
    store.reload();
    return {.previousKey = previousKey,
            .domainName = domainName,
            .underPrevious = store.environment(previousKey),
            .underName = store.environment(domainName)};
}

void record(EnvironmentStore& store, const Snapshot& before, const std::optional<SiteEnvironment>& env)
{
    if (before.previousKey != before.domainName)
        store.remove(before.previousKey);
    if (env)
        store.set(*env, before.domainName);
    else
        store.remove(before.domainName);
}

QSet<QString> ownVersions(const std::optional<SiteEnvironment>& env, const Snapshot& before)
{
    QSet<QString> versions;
    for (const auto& entry : {env, before.underPrevious, before.underName})
        if (entry)
            versions.insert(entry->phpVersion);
    return versions;
}

// A rollback that could not finish is told in the same message, so that nobody reads "rolled back" alone.
QString withRestoreFailure(QString message, const std::optional<QString>& failure)
{
    if (!failure)
        return message;
    return message + QStringLiteral("\n\nRestoring the previous configuration also failed: ") + *failure;
}

// Puts the entries back and, with `resyncPools`, brings the pools back to them: a save that wrote nothing else may
// still have synced the pools first, so they can already run the new settings. Gives what failed meanwhile.
std::optional<QString> rollBack(const Services& services, const Snapshot& before, bool resyncPools)
{
    try {
        before.putBack(*services.store);
        if (resyncPools)
            services.resyncPools();
    } catch (const std::exception& failure) {
        return messageOf(failure);
    }
    return std::nullopt;
}

std::optional<PHPVersion> catalogEntry(const QList<PHPVersion>& catalog, const QString& version)
{
    const auto found = std::find_if(catalog.cbegin(), catalog.cend(),
                                    [&](const PHPVersion& entry) { return entry.version == version; });
    return found == catalog.cend() ? std::nullopt : std::optional(*found);
}

} // namespace

Services Services::live()
{
    return {.store = &EnvironmentStore::shared(),
            .catalog = [] { return PHPCatalog::load(); },
            .isInstalled = [](const QString& formula) { return BrewManager::shared().isInstalled(formula); },
            .resyncPools = [] { ConfigFileManager::shared().resyncPools(); }};
}

Recipe installRecipe(const PHPVersion& version)
{
    return {.id = QStringLiteral("php-") + version.version,
            .title = QStringLiteral("Install PHP ") + version.version,
            .steps = {RecipeStep::brewInstall(version.formula)}};
}

QCoro::Task<Outcome> apply(std::optional<SiteEnvironment> env, QString domainName, std::optional<QString> previousName,
                           Services services, Install install, Save save)
{
    const QString previousKey = previousName.value_or(domainName);
    const Snapshot before = co_await background(
        [&services, domainName, previousKey] { return snapshotOf(*services.store, domainName, previousKey); });

    if (env) {
        const auto missing = co_await background([&services, version = env->phpVersion]() -> std::optional<PHPVersion> {
            const auto entry = catalogEntry(services.catalog(), version);
            if (!entry || services.isInstalled(entry->formula))
                return std::nullopt;
            return entry;
        });
        if (missing) {
            const InstallResult installed = co_await install(installRecipe(*missing));
            if (!installed.succeeded)
                co_return Outcome{.kind = Outcome::Kind::rolledBack,
                                  .message = installed.error.value_or(QStringLiteral("PHP install failed.")),
                                  .configWritten = false};
        }
    }

    // A write of environments.json that fails must not let the save go on: it would serve the old settings and
    // report them saved.
    std::optional<QString> unrecorded;
    try {
        co_await background([&services, before, env] { record(*services.store, before, env); });
    } catch (const std::exception& failure) {
        unrecorded = QStringLiteral("The PHP settings could not be saved: ") + messageOf(failure);
    }
    if (unrecorded) {
        const auto restoreFailure =
            co_await background([&services, before] { return rollBack(services, before, false); });
        co_return Outcome{.kind = Outcome::Kind::rolledBack,
                          .message = withRestoreFailure(*unrecorded, restoreFailure),
                          .configWritten = false};
    }

    std::exception_ptr saveFailure;
    try {
        co_await save();
    } catch (...) {
        saveFailure = std::current_exception();
    }
    if (!saveFailure)
        co_return Outcome{};

    QString message;
    bool mustUndo = true;
    bool written = true;
    try {
        std::rethrow_exception(saveFailure);
    } catch (const std::exception& failure) {
        message = messageOf(failure);
        mustUndo = mustRollBack(failure, ownVersions(env, before));
        written = configWasWritten(failure);
    }
    if (!mustUndo)
        co_return Outcome{.kind = Outcome::Kind::savedWithWarning, .message = otherVersionWarning + message};
    const auto restoreFailure =
        co_await background([&services, before, written] { return rollBack(services, before, !written); });
    co_return Outcome{.kind = Outcome::Kind::rolledBack,
                      .message = withRestoreFailure(message, restoreFailure),
                      .configWritten = written};
}

} // namespace SiteEnvironmentApplier
