#include "vintora/Models/DriveActions.h"

#include "Kit/Printing.h"
#include "VintoraCore/PHP/SpacedPath.h"
#include "VintoraCore/Support/Error.h"
#include "vintora/Kit/AwaitTask.h"
#include "vintora/Kit/FakeDialogs.h"

#include <gmock/gmock.h>

namespace {

const Domain shop{.name = "shop.test", .path = "/Users/alice/Sites/shop"};

struct Window {
    QStringList events;
    DriveWindow callbacks()
    {
        return {.showProgress = [this](bool shown) { events.append(shown ? "progress" : "no progress"); },
                .reload = [this] { events.append("reload"); }};
    }
};

} // namespace

TEST(RestoreMessage, SaysWhatComesBackAndNamesTheWholeGroup)
{
    const OffloadRecord archived{.domainName = "shop.test", .mode = OffloadMode::archive};
    OffloadRecord grouped{.domainName = "one.test", .groupName = "drupal"};
    const OffloadRecord other{.domainName = "two.test", .groupName = "drupal"};
    EXPECT_THAT(restoreMessage(std::nullopt, {}).toStdString(),
                testing::StartsWith("Files and database will be copied back to this Mac"));
    EXPECT_THAT(restoreMessage(archived, {}).toStdString(),
                testing::AllOf(testing::StartsWith("Files will be copied back and the database will be recreated"),
                               testing::EndsWith("the archive on the drive is deleted to free its space. Make sure "
                                                 "the external drive is connected.")));
    EXPECT_THAT(restoreMessage(grouped, {grouped, other}).toStdString(),
                testing::HasSubstr("again. This also restores the other sites of group drupal: one.test, two.test. "
                                   "Once everything"));
}

TEST(DriveActions, AFailedOffloadReadsTheListBackClosesTheProgressAndSaysWhy)
{
    FakeDialogs dialogs;
    dialogs.chosen = {"/Volumes/T7/Sites"};
    Window window;
    QStringList offloaded;
    DriveActions actions(dialogs,
                         {.offload =
                              [&](const Domain& site, const QString& to, OffloadMode) {
                                  offloaded.append(site.name + " -> " + to);
                                  throw Error("Offload failed: the drive is full.");
                              }},
                         window.callbacks());
    awaitTask(actions.offload(shop, OffloadMode::external));
    EXPECT_EQ(offloaded, QStringList({"shop.test -> /Volumes/T7/Sites"}));
    EXPECT_EQ(window.events, QStringList({"progress", "no progress", "reload"}));
    EXPECT_EQ(dialogs.shown, QStringList({"Choose Offload Destination", "Action Failed"}));
}

TEST(DriveActions, ABlankInTheDestinationAsksAgainUnlessTheUserGoesOn)
{
    FakeDialogs dialogs;
    dialogs.chosen = {"/Volumes/My Drive", "/Volumes/T7"};
    Window window;
    QStringList offloaded;
    DriveActions actions(dialogs,
                         {.offload = [&](const Domain&, const QString& to, OffloadMode) { offloaded.append(to); }},
                         window.callbacks());
    awaitTask(actions.offload(shop, OffloadMode::archive));
    EXPECT_EQ(offloaded, QStringList({"/Volumes/T7"}));
    EXPECT_EQ(dialogs.shown,
              QStringList({"Choose Archive Destination", SpacedPath::warning, "Choose Archive Destination"}));
    EXPECT_EQ(window.events, QStringList({"progress", "reload"})) << "a success leaves the progress sheet up";
}

TEST(DriveActions, ARestoreIsAskedFirstAndACancelChangesNothing)
{
    FakeDialogs dialogs;
    Window window;
    int restored = 0;
    DriveActions actions(
        dialogs,
        {.restore = [&](const Domain&) { ++restored; }, .records = [] { return QMap<QString, OffloadRecord>(); }},
        window.callbacks());
    awaitTask(actions.restore(shop));
    EXPECT_EQ(restored, 0);
    EXPECT_TRUE(window.events.isEmpty());
    dialogs.buttons = {"Restore Site"};
    awaitTask(actions.restore(shop));
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(dialogs.shown, QStringList({"Restore shop.test?", "Restore shop.test?"}));
}

// As in vnta: records or a rename journal that cannot be read hold every drive operation, which then asks nothing.
TEST(DriveActions, EveryOperationSaysWhyItIsHeldAndAsksNothing)
{
    const QString held = "The offload records cannot be read: offload-states.json (unterminated object).";
    FakeDialogs dialogs;
    dialogs.chosen = {"/Volumes/T7/Sites", "/Volumes/T7/Sites/shop.test"};
    dialogs.buttons = {"Restore Site", "Mark as Restored"};
    Window window;
    QStringList done;
    DriveActions actions(dialogs,
                         {.offload = [&](const Domain&, const QString&, OffloadMode) { done.append("offload"); },
                          .restore = [&](const Domain&) { done.append("restore"); },
                          .recover = [&](const QString&) { done.append("recover"); },
                          .markRestored = [&](const QString&) { done.append("mark"); },
                          .records = [] { return QMap<QString, OffloadRecord>(); },
                          .held = [&] { return std::optional(held); }},
                         window.callbacks());
    awaitTask(actions.offload(shop, OffloadMode::external));
    awaitTask(actions.offload(shop, OffloadMode::archive));
    awaitTask(actions.restore(shop));
    awaitTask(actions.markRestored(shop));
    awaitTask(actions.recover());
    EXPECT_TRUE(done.isEmpty());
    EXPECT_EQ(dialogs.shown, QStringList(5, "Action Failed"));
    EXPECT_TRUE(window.events.isEmpty());
}
