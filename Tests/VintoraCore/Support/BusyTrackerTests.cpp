#include "VintoraCore/Support/BusyTracker.h"

#include "Kit/EventLoop.h"
#include "Kit/Printing.h"
#include "VintoraCore/Support/Error.h"

#include <QCoreApplication>
#include <QThread>

#include <gmock/gmock.h>

#include <thread>

using testing::ElementsAre;
using testing::IsEmpty;

TEST(BusyTracker, ListsOneLabelPerRunningJobInTheOrderTheyBegan)
{
    BusyTracker tracker;
    EXPECT_FALSE(tracker.isBusy());
    EXPECT_THAT(tracker.activeLabels(), IsEmpty());

    const auto first = tracker.begin("Dump");
    tracker.begin("Offload");
    const auto third = tracker.begin("Dump");
    EXPECT_THAT(tracker.activeLabels(), ElementsAre("Dump", "Offload", "Dump"));

    tracker.end(first);
    tracker.end(first);
    tracker.end(BusyTracker::Token{QUuid::createUuid()});
    EXPECT_THAT(tracker.activeLabels(), ElementsAre("Offload", "Dump"));
    tracker.end(third);
    EXPECT_THAT(tracker.activeLabels(), ElementsAre("Offload"));
    EXPECT_TRUE(tracker.isBusy());
}

TEST(BusyTracker, RunsAnIdleCallbackLaterEvenWhenIdleAlready)
{
    BusyTracker tracker;
    bool ran = false;
    tracker.whenIdle([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(processEventsUntil([&] { return ran; }));
}

TEST(BusyTracker, WaitsForTheLastJobAndRunsCallbacksInOrderOnTheMainThread)
{
    BusyTracker tracker;
    const auto a = tracker.begin("Apache config");
    const auto b = tracker.begin("nginx setup");
    QStringList ran;
    QList<QThread*> threads;
    for (const char* name : {"first", "second"})
        tracker.whenIdle([&, name] {
            ran.append(name);
            threads.append(QThread::currentThread());
        });

    tracker.end(a);
    tracker.end(BusyTracker::Token{QUuid::createUuid()});
    QCoreApplication::processEvents();
    EXPECT_THAT(ran, IsEmpty()) << "ran while a job still runs";

    std::thread([&] { tracker.end(b); }).join();
    EXPECT_TRUE(processEventsUntil([&] { return ran.size() == 2; }));
    EXPECT_THAT(ran, ElementsAre("first", "second"));
    EXPECT_THAT(threads, testing::Each(QCoreApplication::instance()->thread()));
}

TEST(BusyTracker, RunEndsItsJobHoweverTheBodyLeaves)
{
    BusyTracker tracker;
    EXPECT_EQ(tracker.run("Template",
                          [&] {
                              EXPECT_THAT(tracker.activeLabels(), ElementsAre("Template"));
                              return 42;
                          }),
              42);
    EXPECT_FALSE(tracker.isBusy());

    EXPECT_THROW(tracker.run("Import", []() -> int { throw Error("the dump is damaged"); }), Error);
    EXPECT_FALSE(tracker.isBusy());
}
