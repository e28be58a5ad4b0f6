#include "VintoraCore/Accounts/AccountSetup.h"

#include <gtest/gtest.h>

namespace {

using Status = PrivilegedAccess::Status;
using Item = AccountSetup::Item;

const AccountSetup::Approve approveInstalled{.helperInstalled = true};
const AccountSetup::Approve approveMissing{.helperInstalled = false};
const AccountSetup::AskAdminToInstall askBob{.owner = "bob"};

AccountSetup setupFor(Status privilege, bool hasSites, bool anotherOwner, bool helperDue = false)
{
    return AccountSetup::decide({.privilege = privilege,
                                 .helperBundled = true,
                                 .helperEnabled = !helperDue,
                                 .homebrewOwner = anotherOwner ? "bob" : "alice",
                                 .currentUser = "alice",
                                 .hasSites = hasSites});
}

} // namespace

TEST(AccountSetup, AsksForWhatTheAccountLacks)
{
    struct Case {
        Status privilege;
        bool hasSites;
        bool anotherOwner;
        QList<Item> items;
        bool runWizard;
    };
    for (const auto& [privilege, hasSites, anotherOwner, items, runWizard] : {
             // Without the helper, the wizard sets administrator access up when it is offered.
             Case{Status::notInstalled, false, false, {}, true},
             Case{Status::notInstalled, false, true, {approveMissing, askBob}, false},
             Case{Status::notInstalled, true, false, {approveMissing}, false},
             Case{Status::notInstalled, true, true, {approveMissing, askBob}, false},
             Case{Status::notApproved, false, false, {approveInstalled}, true},
             Case{Status::notApproved, false, true, {approveInstalled, askBob}, false},
             Case{Status::notApproved, true, false, {approveInstalled}, false},
             Case{Status::notApproved, true, true, {approveInstalled, askBob}, false},
             // An outdated helper is updated elsewhere, never approved again here.
             Case{Status::outdated, false, false, {}, true},
             Case{Status::outdated, true, true, {askBob}, false},
             Case{Status::ready, false, false, {}, true},
             Case{Status::ready, false, true, {askBob}, false},
             Case{Status::ready, true, false, {}, false},
             Case{Status::ready, true, true, {askBob}, false},
         }) {
        SCOPED_TRACE(testing::Message() << int(privilege) << " sites " << hasSites << " other " << anotherOwner);
        const AccountSetup setup = setupFor(privilege, hasSites, anotherOwner);
        EXPECT_TRUE(setup.items == items);
        EXPECT_EQ(setup.runWizard, runWizard);
    }
}

TEST(AccountSetup, PutsTheDriveHelperBetweenApprovalAndTheOwnersHelp)
{
    EXPECT_TRUE(setupFor(Status::notApproved, true, true, true).items
                == QList<Item>({approveInstalled, AccountSetup::DriveHelper{}, askBob}));

    // Enabled already, or not in the bundle: nothing to start.
    EXPECT_TRUE(setupFor(Status::ready, true, false, false).items.isEmpty());
    AccountSetup::Facts unbundled{.privilege = Status::ready, .currentUser = "alice", .hasSites = true};
    EXPECT_TRUE(AccountSetup::decide(unbundled).items.isEmpty());
}

TEST(AccountSetup, AnUnknownHomebrewOwnerIsNoOtherOwner)
{
    const AccountSetup setup =
        AccountSetup::decide({.privilege = Status::notInstalled, .currentUser = "alice", .hasSites = false});
    EXPECT_TRUE(setup.items.isEmpty());
    EXPECT_TRUE(setup.runWizard);
}
