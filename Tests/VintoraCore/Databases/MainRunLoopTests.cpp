#include "VintoraCore/Databases/MainRunLoop.h"

#include "Kit/EventLoop.h"
#include "Kit/FailureOf.h"
#include "Kit/Printing.h"

#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace {

// Lets every call posted to the main thread before it run: what was not delivered by then is being held.
void deliverWhatIsPosted()
{
    bool delivered = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { delivered = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(processEventsUntil([&] { return delivered; }));
}

} // namespace

TEST(MainRunLoop, RunsWorkOnALaterPassInTheOrderItCame)
{
    QStringList ran;
    MainRunLoop::perform([&] { ran << "first"; });
    MainRunLoop::perform([&] { ran << "second"; });
    EXPECT_TRUE(ran.isEmpty()) << "ran before perform returned";
    EXPECT_TRUE(processEventsUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (QStringList{"first", "second"}));
}

TEST(MainRunLoop, HandsBackWhatTheWorkReturnedOnTheMainThread)
{
    QThread* const main = QThread::currentThread();
    QFuture<bool> onMain;
    std::thread worker([&] { onMain = MainRunLoop::run<bool>([main] { return QThread::currentThread() == main; }); });
    worker.join();
    EXPECT_TRUE(processEventsUntil([&] { return onMain.isFinished(); }));
    EXPECT_TRUE(onMain.result());
}

TEST(MainRunLoop, KeepsWorkBackWhileHeldAndThenRunsItInOrder)
{
    QStringList ran;
    MainRunLoop::perform([&] { ran << "before"; });
    {
        std::optional<MainRunLoop::Hold> menu;
        menu.emplace();
        {
            // A dialog opened from the menu: its end alone lets nothing through.
            const MainRunLoop::Hold dialog;
            std::thread([&] { MainRunLoop::perform([&] { ran << "from a worker"; }); }).join();
        }
        deliverWhatIsPosted();
        EXPECT_EQ(ran, QStringList());
        // Handed over in the hold but reaching the main thread only after it ended: it still comes last.
        MainRunLoop::perform([&] { ran << "after"; });
        menu.reset();
        EXPECT_TRUE(ran.isEmpty()) << "parked work ran inside the hold's end";
    }
    EXPECT_TRUE(processEventsUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (QStringList{"before", "from a worker", "after"}));
}

TEST(MainRunLoop, WorkThatOpensAMenuHoldsWhatComesAfterIt)
{
    QStringList ran;
    std::optional<MainRunLoop::Hold> menu;
    {
        const MainRunLoop::Hold dialog;
        MainRunLoop::perform([&] {
            ran << "opens a menu";
            menu.emplace();
        });
        MainRunLoop::perform([&] { ran << "next"; });
        deliverWhatIsPosted();
    }
    EXPECT_TRUE(processEventsUntil([&] { return !ran.isEmpty(); }));
    deliverWhatIsPosted();
    EXPECT_EQ(ran, QStringList{"opens a menu"});
    menu.reset();
    EXPECT_TRUE(processEventsUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran.last(), "next");
}

TEST(MainRunLoop, RunAndWaitRunsOnTheMainThreadAndCarriesBackItsResultOrFailure)
{
    QThread* const main = QThread::currentThread();
    bool direct = false;
    EXPECT_EQ(MainRunLoop::runAndWait([&] {
                  direct = true;
                  return 7;
              }),
              7);
    EXPECT_TRUE(direct) << "called on the main thread it runs at once";

    QThread* ranOn = nullptr;
    QString failure;
    // A password prompt does not wait for a menu to close.
    const MainRunLoop::Hold menu;
    EXPECT_TRUE(onWorkerThread([&] {
        ranOn = MainRunLoop::runAndWait([] { return QThread::currentThread(); });
        failure = failureOf([] { MainRunLoop::runAndWait([] { throw Error(QStringLiteral("User cancelled.")); }); });
    }));
    EXPECT_EQ(ranOn, main);
    EXPECT_EQ(failure, "User cancelled.");
}
