#include "VintoraCore/Databases/MariaDBAccounts.h"
#include "VintoraCore/Privileged/PrivilegedAccess.h"
#include "VintoraCore/Sites/AccountSites.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Support/FileOwner.h"
#include "vnta/Commands/Accounts.h"
#include "vnta/Commands/Commands.h"

#include <unistd.h>

namespace {

HelperStatus currentHelperStatus()
{
    switch (PrivilegedAccess::shared().status()) {
    case PrivilegedAccess::Status::notInstalled:
        return HelperStatus::notInstalled;
    case PrivilegedAccess::Status::notApproved:
        return HelperStatus::notApproved;
    case PrivilegedAccess::Status::outdated:
        return HelperStatus::outdated;
    case PrivilegedAccess::Status::ready:
        return HelperStatus::ready;
    }
    return HelperStatus::notInstalled;
}

QString currentUserName()
{
    return accountName(::getuid()).value_or(QString());
}

} // namespace

AccountServices AccountServices::live()
{
    return {
        .isConverted = [] { return AccountSites::shared().isConverted(); },
        .isEnabled = [] { return AccountSites::shared().isEnabled(); },
        .activate = [] { return AccountActivation::shared().run(AccountActivation::Trigger::userAsked); },
        .helperStatus = currentHelperStatus,
        .helperStatusText = [] { return PrivilegedAccess::shared().statusText(); },
        .everyAccountChoice = PrivilegedAccess::everyAccountChoice,
        .installHelper =
            [](std::optional<bool> everyAccount, const QString& prompt) {
                PrivilegedAccess::shared().install(everyAccount, {}, true, prompt);
                AccountSites::shared().refresh();
            },
        .removeHelper =
            [](bool everyAccount) {
                PrivilegedAccess::shared().remove(everyAccount);
                AccountSites::shared().refresh();
            },
        .homebrewOwner = [] { return BrewManager::shared().owner(); },
        .userName = currentUserName,
        .syncDatabaseAccounts =
            [] {
                const auto report = MariaDBAccounts::syncThisMac(ShellRunner::shared());
                return DatabaseAccountsReport{report.created, report.skipped, report.error};
            },
        .databasePrefix = [](const QString& account) { return MariaDBAccounts::prefix(account); },
    };
}

namespace Commands {

int activate(const Invocation& invocation)
{
    return activate(invocation, AccountServices::live());
}

int privileges(const Invocation& invocation)
{
    return privileges(invocation, AccountServices::live());
}

int databaseAccounts(const Invocation& invocation)
{
    return databaseAccounts(invocation, AccountServices::live());
}

} // namespace Commands
