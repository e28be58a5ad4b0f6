#pragma once

#include "VintoraCore/Support/ThreadHandOff.h"

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QPromise>

#include <functional>
#include <memory>

// Hands work to the main thread, for what only the main thread may touch (alerts, menus, status items) from drive
// and database work that runs elsewhere. Neither runs the work at once, not even when called on the main thread:
// it runs on a later pass of the main event loop, in the order it was handed over. In a process whose main thread
// runs no event loop it never runs.
namespace MainRunLoop {

// Schedules `body` and returns at once.
inline void perform(std::function<void()> body)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), HandedOver(std::move(body)), Qt::QueuedConnection);
}

// Schedules `body` the same way; the future holds what it returned once it has run.
template <typename Result>
QFuture<Result> run(std::function<Result()> body)
{
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    perform([promise, body = std::move(body)] {
        promise->addResult(body());
        promise->finish();
    });
    return future;
}

} // namespace MainRunLoop
