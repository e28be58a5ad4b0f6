#include "vintora/Models/DriveDatabaseLifecycle.h"

#include "Kit/EventLoop.h"

#include <gmock/gmock.h>

#include <atomic>
#include <memory>

namespace {

// What the lifecycle asked of the drives, from whichever thread.
struct Drives {
    std::shared_ptr<std::atomic<int>> syncs = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> stops = std::make_shared<std::atomic<int>>(0);
    bool helper = false;
    QStringList stale;
    QStringList pulled;
    QList<std::pair<QString, QString>> warnings;

    DriveDatabaseLifecycle::Services services()
    {
        return {.helperRunning = [this] { return helper; },
                .startAll =
                    [syncs = syncs, stale = stale] {
                        ++*syncs;
                        return stale;
                    },
                .pinMemory = [] {},
                .syncLinks = [] {},
                .stopOnVolume = [stops = stops](const QString&) { ++*stops; },
                .discardOnVolume = [pulled = pulled](const QString&) { return pulled; },
                .warn = [this](const QString& title, const QString& text) { warnings.append({title, text}); }};
    }
};

} // namespace

TEST(DriveDatabaseLifecycle, SyncsOnceAtLaunchAndWarnsOfAStaleServer)
{
    Drives drives;
    drives.stale = {"shop.test"};
    DriveDatabaseLifecycle lifecycle(drives.services());
    lifecycle.start(nullptr);
    lifecycle.start(nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return !drives.warnings.isEmpty(); }));
    EXPECT_EQ(*drives.syncs, 1);
    EXPECT_EQ(drives.warnings[0].first, "A drive was disconnected without ejecting");
    EXPECT_THAT(drives.warnings[0].second.toStdString(), testing::StartsWith("The database server for shop.test was "
                                                                             "still running"));
}

TEST(DriveDatabaseLifecycle, LeavesTheDrivesToTheHelperWhileItRuns)
{
    Drives drives;
    drives.helper = true;
    drives.pulled = {"shop.test"};
    DriveDatabaseLifecycle lifecycle(drives.services());
    lifecycle.volumeMounted("/Volumes/Work");
    lifecycle.volumeWillUnmount("/Volumes/Work");
    lifecycle.volumeUnmounted("/Volumes/Work");
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(*drives.syncs, 0);
    EXPECT_EQ(*drives.stops, 0);
    EXPECT_TRUE(drives.warnings.isEmpty());

    drives.helper = false;
    lifecycle.volumeWillUnmount("/Volumes/Work");
    lifecycle.volumeUnmounted("/Volumes/Work Drive");
    // The stop and the warning come from work of their own, in either order.
    ASSERT_TRUE(processEventsUntil([&] { return !drives.warnings.isEmpty() && *drives.stops > 0; }));
    EXPECT_EQ(*drives.stops, 1);
    EXPECT_EQ(drives.warnings[0].first, "Work Drive was disconnected without ejecting");
}
