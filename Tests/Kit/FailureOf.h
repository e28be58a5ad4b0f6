#pragma once

#include "VintoraCore/Support/Error.h"

#include <QString>

#include <functional>

// The message of the failure that `work` throws; empty when it succeeds.
inline QString failureOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const Error& failure) {
        return failure.message();
    }
    return {};
}
