#include "vintora-helper/Flows/EjectGuard.h"

#include "Kit/EventLoop.h"
#include "VintoraCore/Drives/UnmountGuard.h"

#include <QThread>

#include <gmock/gmock.h>

using testing::ElementsAre;

TEST(EjectGuard, RefusesWhileADriveDatabaseRunsAndHandsTheVolumeToTheMainThread)
{
    QStringList logged;
    QStringList refused;
    QThread* refusedOn = nullptr;
    EjectGuard guard({
        .shouldRefuse = [](const QString& path, bool shuttingDown) { return path == "/Volumes/T7" && !shuttingDown; },
        .onRefused =
            [&](const QString& path) {
                refused.append(path);
                refusedOn = QThread::currentThread();
            },
        .log = [&](const QString& line) { logged.append(line); },
    });
    EXPECT_EQ(guard.approve("/Volumes/T7"), UnmountGuard::refusalMessage);
    EXPECT_EQ(guard.approve("/Volumes/Other"), std::nullopt);
    EXPECT_EQ(guard.approve(""), std::nullopt);
    EXPECT_TRUE(refused.isEmpty()) << "the takeover waits for the main thread";
    ASSERT_TRUE(processEventsUntil([&] { return !refused.isEmpty(); }));
    EXPECT_THAT(refused, ElementsAre("/Volumes/T7"));
    EXPECT_EQ(refusedOn, QThread::currentThread());

    guard.stop();
    EXPECT_EQ(guard.approve("/Volumes/T7"), std::nullopt) << "a guard that stops lets every unmount go";
    EXPECT_THAT(logged, ElementsAre("unmount request /Volumes/T7: refused, starting the safe eject",
                                    "unmount request /Volumes/Other: allowed (shuttingDown=false)",
                                    "unmount request without a volume path: allowed",
                                    "unmount request /Volumes/T7: allowed (shuttingDown=true)"));
}
