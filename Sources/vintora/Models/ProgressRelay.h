#pragma once

#include "VintoraCore/Support/ThreadHandOff.h"

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>

// Hands what a worker reports over to the main thread, in the order reported. Each report wakes the main thread,
// which applies whatever has arrived; `drain()` applies the rest at once, so that a caller that drains after the
// worker has returned has seen every report. Nothing is applied once `receiver` has gone.
template <typename Report>
class ProgressRelay {
public:
    ProgressRelay(QObject* receiver, std::function<void(const Report&)> apply)
        : m_state(std::make_shared<State>(receiver, std::move(apply)))
    {
    }

    // Any thread; never blocks for long.
    std::function<void(const Report&)> reporter() const
    {
        return [state = m_state](const Report& report) {
            {
                std::lock_guard lock(state->mutex);
                state->waiting.append(report);
            }
            // The wake-up goes to the application, which outlives every receiver.
            QMetaObject::invokeMethod(QCoreApplication::instance(), HandedOver([state] { state->drain(); }));
        };
    }

    // Main thread.
    void drain() const { m_state->drain(); }

private:
    struct State {
        State(QObject* receiver, std::function<void(const Report&)> apply)
            : receiver(receiver)
            , apply(std::move(apply))
        {
        }

        void drain()
        {
            QList<Report> reports;
            {
                std::lock_guard lock(mutex);
                reports.swap(waiting);
            }
            for (const Report& report : reports)
                if (receiver)
                    apply(report);
        }

        QPointer<QObject> receiver;
        std::function<void(const Report&)> apply;
        std::mutex mutex;
        QList<Report> waiting;
    };

    std::shared_ptr<State> m_state;
};
