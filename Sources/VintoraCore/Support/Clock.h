#pragma once

#include <QDateTime>

#include <chrono>

// The time, and waiting for it. A service that stamps names or waits between tries takes a `Clock&`, so that a
// test can fix the time and pass a wait without sleeping.
class Clock {
public:
    virtual ~Clock() = default;

    // The current moment, in local time.
    virtual QDateTime now() const = 0;
    // Blocks the calling thread for `duration`.
    virtual void sleep(std::chrono::milliseconds duration) = 0;

    // The real clock.
    static Clock& system();
};
