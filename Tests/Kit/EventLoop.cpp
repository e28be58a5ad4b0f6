#include "Kit/EventLoop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <atomic>
#include <thread>

bool processEventsUntil(const std::function<bool()>& done, int maximumMilliseconds)
{
    QDeadlineTimer deadline(maximumMilliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

bool onWorkerThread(const std::function<void()>& work, int maximumMilliseconds)
{
    std::atomic<bool> finished = false;
    std::thread worker([&] {
        work();
        finished = true;
    });
    const bool inTime = processEventsUntil([&] { return finished.load(); }, maximumMilliseconds);
    worker.join();
    return inTime;
}
