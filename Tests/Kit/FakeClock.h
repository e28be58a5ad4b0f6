#pragma once

#include "VintoraCore/Support/Clock.h"

#include <mutex>

// A clock that stands still until told: `sleep` moves it on by the time asked for, at once, and `step` makes every
// reading move it on too. It records how long the code under test has waited.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 21), QTime(4, 29, 36)));

    QDateTime now() const override;
    void sleep(std::chrono::milliseconds duration) override;

    void advance(std::chrono::milliseconds duration);
    // Each later reading of `now` first moves the clock on by `duration`.
    void step(std::chrono::milliseconds duration);
    // The sum of all waits so far.
    std::chrono::milliseconds slept() const;

private:
    mutable std::mutex m_mutex;
    mutable QDateTime m_now;
    std::chrono::milliseconds m_step{0};
    std::chrono::milliseconds m_slept{0};
};
