#include "HelperFixture.h"

#include <gmock/gmock.h>

using testing::Contains;
using testing::ElementsAre;

TEST_F(Helper, WarnsOnceAboutAPulledDriveAndOncePerCrashReportInARun)
{
    engine.discardedOnStart = {"shop.test"};
    engine.crashes = {{.sites = {"blog.test"}, .report = "InnoDB: corrupt"}};
    controller.launched();
    settle();
    EXPECT_EQ(controller.status(), "A drive was disconnected without ejecting.");
    engine.discardedOnStart.clear();
    controller.volumeMounted();
    settle();

    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].title, "A drive was disconnected without ejecting");
    EXPECT_THAT(dialogs.shown[0].message.toStdString(),
                testing::StartsWith("The database server for shop.test was still running"));
    EXPECT_EQ(dialogs.shown[1].title, "Drive database crashed on start");
    EXPECT_THAT(dialogs.shown[1].message.toStdString(),
                testing::EndsWith("then use Start databases.\n\nInnoDB: corrupt"));
    EXPECT_EQ(controller.status(), std::nullopt) << "a mount clears the notice";
    EXPECT_THAT(engine.calls(), Contains("activate"));
    EXPECT_THAT(engine.calls(), Contains("sync accounts"));
}

TEST_F(Helper, NamesTheUnpluggedVolumeWhenItsServerHadToBeDiscarded)
{
    engine.discarded = {"shop.test"};
    controller.volumeUnmounted("/Volumes/T7");
    settle();
    EXPECT_THAT(engine.calls(), ElementsAre("discard /Volumes/T7"));
    EXPECT_EQ(controller.status(), "T7 was disconnected without ejecting.");
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].name, "T7 was disconnected without ejecting");
}

TEST_F(Helper, KeepsTheReasonWhenTheSitesCouldNotGoLive)
{
    engine.activation = AccountActivation::Outcome::skipped();
    controller.sessionBecameActive();
    settle();
    EXPECT_EQ(controller.status(), std::nullopt);

    engine.activation = AccountActivation::Outcome::failed("sudo refused");
    controller.sessionBecameActive();
    settle();
    EXPECT_EQ(controller.status(), "Your sites could not go live: sudo refused");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(Helper, SaysStartedOnlyWhenEveryConnectedDriveRuns)
{
    struct Case {
        const char* name;
        QList<DriveInfo> after;
        QList<DriveServers::Crash> crashes;
        const char* status;
    };
    for (const auto& [name, after, crashes, status] : {
             Case{"all up", {drive("T7", true, true), drive("X9", false, false)}, {}, "Databases started."},
             // A time-out or a missing server program leaves no crash marker, and is no success either.
             Case{"one stays down", {drive("T7", true, false)}, {}, "Could not start every drive database."},
             Case{"a crash again",
                  {drive("T7", true, false)},
                  {{{"shop.test"}, "report"}},
                  "A database server crashed again."},
         }) {
        SCOPED_TRACE(name);
        engine.driveList = {drive("T7", true, false)};
        engine.drivesAfterStart = after;
        engine.crashes = crashes;
        dialogs.shown.clear();
        engine.holdWork();
        controller.startDatabases();
        EXPECT_EQ(controller.status(), "Starting databases…");
        engine.releaseWork();
        settle();
        EXPECT_EQ(controller.status(), status);
        EXPECT_EQ(dialogs.shown.size(), crashes.size()) << "the menu's start shows a crash again";
    }
    EXPECT_THAT(engine.calls(), Contains("start retry=true"));
}

TEST_F(Helper, AnnouncesTheAttentionDotWhenTheDrivesChange)
{
    QList<bool> announced;
    QObject::connect(&controller, &HelperController::attentionChanged, [&](bool shown) { announced.append(shown); });
    engine.driveList = {drive("T7", false, std::nullopt)};
    controller.refreshIcon();
    controller.refreshIcon();
    engine.driveList = {drive("T7", true, true)};
    controller.menuRows();
    EXPECT_THAT(announced, ElementsAre(true, false));
}
