#include "VintoraCore/Mail/MailpitManager.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Support/Opener.h"
#include "vnta/Commands/Commands.h"
#include "vnta/Commands/MailCommands.h"
#include "vnta/Commands/RecipeRuns.h"

MailCatcher MailCatcher::live()
{
    const MailpitManager& mailpit = MailpitManager::shared();
    return {
        .isBinaryInstalled = [&] { return mailpit.isBinaryInstalled(); },
        .isRunning = [&] { return mailpit.isRunning(); },
        .unreadCount = [&] { return mailpit.unreadCount(); },
        .catchingEnabled = [] { return ConfigStore::shared().config().mailCatcherEnabled(); },
        .hasHomebrew = [] { return BrewManager::shared().brewPath().has_value(); },
        .runRecipe = Commands::runLiveRecipe,
        .installWrapper = [&] { return mailpit.installWrapper(); },
        .start = [&] { mailpit.start(); },
        .stop = [&] { mailpit.stop(); },
        .resyncPools = [] { ConfigFileManager::shared().resyncPools(); },
        .openURL =
            [](const QUrl& url) {
                ignoringFailure("the inbox's address is known to the user", [&] { Opener::shared().openURL(url); });
            },
    };
}

namespace Commands {

int mail(const Invocation& invocation)
{
    return mail(invocation, MailCatcher::live());
}

} // namespace Commands
