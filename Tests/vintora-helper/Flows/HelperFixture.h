#pragma once

#include "FakeHelper.h"
#include "Kit/EventLoop.h"
#include "Kit/FakeClock.h"
#include "vintora-helper/Flows/HelperController.h"

#include <gtest/gtest.h>

#include <condition_variable>

// A fake clock whose waits can be held at a gate, so that a test can act while a flow waits.
class GatedClock final : public Clock {
public:
    QDateTime now() const override { return m_clock.now(); }
    void sleep(std::chrono::milliseconds duration) override
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_opened.wait(lock, [this] { return m_open; });
        --m_waiting;
        m_clock.sleep(duration);
    }
    void advance(std::chrono::milliseconds duration) { m_clock.advance(duration); }
    void hold()
    {
        const std::scoped_lock lock(m_mutex);
        m_open = false;
    }
    void open()
    {
        {
            const std::scoped_lock lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }
    int waiting() const
    {
        const std::scoped_lock lock(m_mutex);
        return m_waiting;
    }

private:
    FakeClock m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = true;
    int m_waiting = 0;
};

class Helper : public testing::Test {
protected:
    ~Helper() override
    {
        clock.open();
        settle();
    }

    void settle()
    {
        EXPECT_TRUE(processEventsUntil([this] { return controller.runningFlows() == 0; }));
    }

    FakeEngine engine;
    FakeDialogs dialogs;
    GatedClock clock;
    QStringList logged;
    int terminated = 0;
    HelperController controller{{
        .engine = &engine,
        .dialogs = &dialogs,
        .clock = &clock,
        .log = [this](const QString& line) { logged.append(line); },
        .terminate = [this] { ++terminated; },
    }};
};

inline DriveInfo drive(const QString& name, bool connected, std::optional<bool> running,
                       QStringList sites = {QStringLiteral("shop.test")})
{
    return {.name = name,
            .path = QStringLiteral("/Volumes/") + name,
            .connected = connected,
            .sites = std::move(sites),
            .databasesRunning = running};
}
