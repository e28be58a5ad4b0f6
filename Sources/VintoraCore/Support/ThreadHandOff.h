#pragma once

#include <utility>

// Qt hands work and results from one thread to another under locks of its own. Qt is not built with
// ThreadSanitizer, so the sanitizer sees neither those locks nor the order they make, and takes what one thread wrote
// before a hand-over and the other read after it for a race. These tell it of each hand-over that Qt carries: the
// thread that hands over calls `handOver()` once all it hands is written, and the one that takes over calls
// `takeOver()` before it reads any of it. Outside a ThreadSanitizer build they do nothing.
void handOver();
void takeOver();

// `work` as Qt is to carry it to another thread: the new copy that Qt makes of it is handed over, and when it runs
// there it takes over first and hands over again at its end, for a thread that waits for it to be done.
template <typename Work>
class HandedOver {
public:
    explicit HandedOver(Work work)
        : m_work(std::move(work))
    {
        handOver();
    }

    HandedOver(const HandedOver& other)
        : m_work(other.m_work)
    {
        handOver();
    }

    HandedOver(HandedOver&& other) noexcept
        : m_work(std::move(other.m_work))
    {
        handOver();
    }

    HandedOver& operator=(const HandedOver&) = delete;
    HandedOver& operator=(HandedOver&&) = delete;
    ~HandedOver() = default;

    void operator()()
    {
        takeOver();
        m_work();
        handOver();
    }

private:
    Work m_work;
};
