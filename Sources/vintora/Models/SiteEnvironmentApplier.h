#pragma once

#include "VintoraCore/Records/EnvironmentStore.h"
#include "VintoraCore/Records/PHPCatalog.h"
#include "VintoraCore/Records/SiteEnvironment.h"
#include "VintoraCore/Setup/Recipe.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The save of a site with its own PHP: install the version when it is missing, record the environment under the
// site's name (moving it from the old name after a rename), save the site list, and when that save fails either put
// the stored environments back or keep them with a warning.
namespace SiteEnvironmentApplier {

struct Outcome {
    enum class Kind { saved, savedWithWarning, rolledBack };

    Kind kind = Kind::saved;
    QString message;
    // The failed save had already rewritten configuration files: the caller saves the previous list again.
    bool configWritten = false;

    bool operator==(const Outcome&) const = default;
};

// How an install ended: nothing on success, else what the user reads (the install's own text, when it has one).
struct InstallResult {
    bool succeeded = false;
    std::optional<QString> error;
};

// What the step works with; blocking calls run off the interface thread.
struct Services {
    EnvironmentStore* store = nullptr;
    std::function<QList<PHPVersion>()> catalog;
    std::function<bool(const QString& formula)> isInstalled;
    // Brings the PHP-FPM pools in line with the stored environments again; throws what failed.
    std::function<void()> resyncPools;

    // The shared store, the catalog with the user's override, Homebrew and the configuration writer.
    static Services live();
};

// Called once, right before the install starts: the caller opens its progress sheet and runs the recipe.
using Install = std::function<QCoro::Task<InstallResult>(Recipe recipe)>;
// The caller's save of the site list; throws what stopped it.
using Save = std::function<QCoro::Task<>()>;

// "php-<version>", "Install PHP <version>", one Homebrew install of the formula.
Recipe installRecipe(const PHPVersion& version);

// `env` nothing means the site keeps Apache's PHP module; `previousName` is the name before a rename, nothing for a
// new site. Throws nothing.
QCoro::Task<Outcome> apply(std::optional<SiteEnvironment> env, QString domainName, std::optional<QString> previousName,
                           Services services, Install install, Save save);

} // namespace SiteEnvironmentApplier
