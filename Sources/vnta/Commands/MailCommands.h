#pragma once

#include "VintoraCore/Setup/Recipe.h"
#include "vnta/Command.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// What `vnta mail` reads and changes: the mail catcher's manager, its install recipe and the PHP pools.
struct MailCatcher {
    std::function<bool()> isBinaryInstalled;
    std::function<bool()> isRunning;
    std::function<std::optional<int>()> unreadCount;
    std::function<bool()> catchingEnabled;

    std::function<bool()> hasHomebrew;
    // Runs the recipe with the live checks and steps; the failure of the step that stopped it.
    std::function<std::optional<RecipeError>(const Recipe&, const RecipeRunner::Progress&)> runRecipe;
    // Writes the sendmail wrapper and returns its path.
    std::function<QString()> installWrapper;
    std::function<void()> start;
    std::function<void()> stop;
    // Rewrites every site's PHP-FPM pool, with the sendmail path while the catcher is set up.
    std::function<void()> resyncPools;
    std::function<void(const QUrl&)> openURL;

    static MailCatcher live();
};

namespace Commands {

int mail(const Invocation& invocation, const MailCatcher& catcher);

} // namespace Commands
