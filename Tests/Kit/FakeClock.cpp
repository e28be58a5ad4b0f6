#include "Kit/FakeClock.h"

FakeClock::FakeClock(QDateTime start)
    : m_now(std::move(start))
{
}

QDateTime FakeClock::now() const
{
    std::lock_guard lock(m_mutex);
    m_now = m_now.addMSecs(m_step.count());
    return m_now;
}

void FakeClock::sleep(std::chrono::milliseconds duration)
{
    std::lock_guard lock(m_mutex);
    m_now = m_now.addMSecs(duration.count());
    m_slept += duration;
}

void FakeClock::advance(std::chrono::milliseconds duration)
{
    std::lock_guard lock(m_mutex);
    m_now = m_now.addMSecs(duration.count());
}

void FakeClock::step(std::chrono::milliseconds duration)
{
    std::lock_guard lock(m_mutex);
    m_step = duration;
}

std::chrono::milliseconds FakeClock::slept() const
{
    std::lock_guard lock(m_mutex);
    return m_slept;
}
