#include "VintoraCore/Databases/MainRunLoop.h"

#include "Kit/EventLoop.h"

#include <QThread>

#include <gtest/gtest.h>

#include <thread>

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
