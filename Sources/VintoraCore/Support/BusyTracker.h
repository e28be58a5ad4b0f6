#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <mutex>
#include <utility>

// The long jobs under way in this process ("Apache config", "Dump", "Offload", "nginx setup" and the like), so that
// work which must not cut one short (the updater's relaunch) can wait for them. Other programs do not see it.
// Every member may be called from any thread.
class BusyTracker {
public:
    // One registered job.
    struct Token {
        QUuid id;
        friend bool operator==(const Token&, const Token&) = default;
    };

    static BusyTracker& shared();

    Token begin(const QString& label);
    // Ends the job; a token that is not registered (never handed out, or ended already) is ignored.
    void end(const Token& token);

    bool isBusy() const;
    // The labels of the running jobs, in the order they began; a label is listed once per job.
    QStringList activeLabels() const;

    // Runs `callback` on the thread of the QCoreApplication, which must exist, once no job is registered. It always
    // runs later, never inside this call; callbacks run one at a time, in the order they were handed over.
    void whenIdle(std::function<void()> callback);

    // Runs `body` as a job labelled `label`, which ends however `body` leaves.
    template <typename Body>
    auto run(const QString& label, Body&& body) -> decltype(std::forward<Body>(body)())
    {
        struct Ending {
            BusyTracker& tracker;
            Token token;
            ~Ending() { tracker.end(token); }
        } ending{*this, begin(label)};
        return std::forward<Body>(body)();
    }

private:
    mutable std::mutex m_mutex;
    QList<std::pair<Token, QString>> m_active;
    QList<std::function<void()>> m_idleCallbacks;
};
