#pragma once

#include "Kit/EventLoop.h"

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

#include <optional>

namespace detail {

// A coroutine keeps its arguments in its own frame, so nothing it touches goes away while it waits, as a lambda's
// captures would with the lambda.
template <typename T>
QCoro::Task<> keepResult(QCoro::Task<T> task, std::optional<T>* result)
{
    *result = co_await std::move(task);
}

inline QCoro::Task<> keepEnd(QCoro::Task<> task, bool* ended)
{
    co_await std::move(task);
    *ended = true;
}

} // namespace detail

// Runs the event loop until `task` has ended, and hands back its result.
template <typename T>
T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> result;
    const auto running = detail::keepResult(std::move(task), &result);
    EXPECT_TRUE(processEventsUntil([&] { return result.has_value(); }));
    return *result;
}

inline void awaitTask(QCoro::Task<> task)
{
    bool ended = false;
    const auto running = detail::keepEnd(std::move(task), &ended);
    EXPECT_TRUE(processEventsUntil([&] { return ended; }));
}
