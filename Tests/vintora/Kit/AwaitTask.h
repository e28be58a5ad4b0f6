#pragma once

#include "Kit/EventLoop.h"

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

#include <optional>

// Awaits `task` and stores its result. A coroutine keeps its arguments in its own frame, so nothing it touches
// goes away while it waits, as a lambda's captures would with the lambda.
template <typename T>
QCoro::Task<> keepTaskResult(QCoro::Task<T> task, std::optional<T>* result)
{
    *result = co_await std::move(task);
}

// Runs the event loop until `task` has ended, and gives its result.
template <typename T>
T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> result;
    const auto running = keepTaskResult(std::move(task), &result);
    EXPECT_TRUE(processEventsUntil([&] { return result.has_value(); }));
    return *result;
}
