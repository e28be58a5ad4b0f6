#include "VintoraCore/Accounts/AccountSetup.h"

#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Support/FileOwner.h"

#include <unistd.h>

AccountSetup AccountSetup::decide(const Facts& facts)
{
    using Status = PrivilegedAccess::Status;
    // A Homebrew whose owner cannot be told is treated as this account's own.
    const bool anotherOwner = facts.homebrewOwner && *facts.homebrewOwner != facts.currentUser;

    AccountSetup setup;
    setup.runWizard = !facts.hasSites && !anotherOwner;
    if (facts.privilege == Status::notApproved)
        setup.items.append(Approve{.helperInstalled = true});
    // Without the helper the wizard, when it is offered, sets administrator access up itself.
    else if (facts.privilege == Status::notInstalled && !setup.runWizard)
        setup.items.append(Approve{.helperInstalled = false});
    if (facts.helperBundled && !facts.helperEnabled)
        setup.items.append(DriveHelper{});
    if (anotherOwner)
        setup.items.append(AskAdminToInstall{.owner = *facts.homebrewOwner});
    return setup;
}

AccountSetup AccountSetup::current(bool helperBundled, bool helperEnabled, bool hasSites)
{
    return decide({.privilege = PrivilegedAccess::shared().status(),
                   .helperBundled = helperBundled,
                   .helperEnabled = helperEnabled,
                   .homebrewOwner = BrewManager::shared().owner(),
                   .currentUser = accountName(::getuid()).value_or(QString()),
                   .hasSites = hasSites});
}
