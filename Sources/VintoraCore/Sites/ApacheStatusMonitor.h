#pragma once

#include "VintoraCore/Apache/ApacheConfigDiagnostics.h"
#include "VintoraCore/Support/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

// Tells the app, while it is in front, whether Apache runs, whether the Apache that comes with macOS runs beside the
// managed one, whether another account's sites are the live ones, how long ago Apache was last reloaded, and, while
// Apache is down or has refused a restart, why its configuration fails.
//
// Polls read the process table on a thread of their own, configuration tests run one after another on a second,
// and every value changes on the thread that made the monitor (the main thread), followed by `changed`. The values
// are read there too. A failure shown stays until a reload is recorded, a configuration test passes, the user
// dismisses it, or a poll sees Apache come back up after a poll that saw it down: a running Apache may well be the
// old one, which a rejected configuration leaves serving.
class ApacheStatusMonitor final : public QObject {
    Q_OBJECT

public:
    // What the process table says about the managed Apache.
    struct Processes {
        bool isRunning = false;
        bool systemApacheConflict = false;
        bool operator==(const Processes&) const = default;
    };

    struct Setting {
        // The program of each running httpd process, one entry per process.
        std::function<QStringList()> httpdPrograms = runningHttpdPrograms;
        // The configured vhosts file, which tells whether the system manages macOS's own Apache.
        std::function<QString()> vhostsPath;
        // Several accounts share Apache, and the account whose sites are live.
        std::function<bool()> isConverted;
        std::function<std::optional<QString>()> activeAccount;
        // The running account's short name.
        QString userName;
        // Apache's configuration test: nothing when none can be run.
        std::function<std::optional<ApacheConfigDiagnostics::TestResult>()> configTest;
        std::function<std::optional<ApacheConfigDiagnosis>(const QString& output)> diagnose;
        Clock* clock = &Clock::system();
        std::chrono::milliseconds pollInterval{5000};
        // How soon after a recorded reload the monitor looks again.
        std::chrono::milliseconds repollDelay{1500};
    };

    // Made on first use, on the main thread, with the application as its parent; it polls once at once.
    static ApacheStatusMonitor& shared();
    explicit ApacheStatusMonitor(Setting setting, QObject* parent = nullptr);
    ~ApacheStatusMonitor() override;

    bool isRunning() const { return m_isRunning; }
    bool systemApacheConflict() const { return m_systemApacheConflict; }
    // The other account whose sites are live.
    const std::optional<QString>& otherAccountLive() const { return m_otherAccountLive; }
    // "just now", "<n>m ago" or "<n>h ago"; nothing until a reload is recorded.
    const std::optional<QString>& lastReloadAgo() const { return m_lastReloadAgo; }
    const std::optional<ApacheConfigDiagnosis>& configFailure() const { return m_configFailure; }

    // One poll now. Any thread.
    void refreshNow();
    // Polls every `pollInterval`, the first one interval from now; a second call changes nothing. Any thread.
    void startWatching();
    void stopWatching();

    // Main thread only. Runs the configuration test and shows what it finds.
    void refreshDiagnosis();
    // A reload or restart succeeded: the failure goes, and a poll follows shortly.
    void recordReload();
    // The user hides the failure; a later one with the same summary stays hidden until a reload or a failed restart
    // is recorded.
    void dismissFailure();
    // A restart failed with `output`. Any thread.
    void recordRestartFailure(const QString& output);

    // macOS's own Apache is /usr/sbin/httpd; it is the managed one when the vhosts file lies in its folder. Any
    // other program counts as the managed Apache, and a process whose program cannot be read as macOS's.
    static Processes judge(const QStringList& programs, const QString& vhostsPath);
    // The time from `from` to `now`: under a minute (or in the future) "just now", then whole minutes "<n>m ago",
    // from an hour whole hours "<n>h ago".
    static QString relativeString(const QDateTime& from, const QDateTime& now);
    static QStringList runningHttpdPrograms();

signals:
    // Some value changed; a failure counts as changed whenever it is set, even to the same diagnosis.
    void changed();
    // A poll's findings have been taken in, whether or not they changed anything.
    void polled();

private:
    class SerialQueue;
    struct Poll {
        Processes processes;
        std::optional<QString> otherAccountLive;
    };

    Poll poll() const;
    void pollAndPublish();
    void publishPoll(const Poll& poll);
    void publish(const std::optional<ApacheConfigDiagnosis>& diagnosis);
    void setFailure(std::optional<ApacheConfigDiagnosis> failure);

    Setting m_setting;

    bool m_isRunning = false;
    bool m_systemApacheConflict = false;
    std::optional<QString> m_otherAccountLive;
    std::optional<QString> m_lastReloadAgo;
    std::optional<ApacheConfigDiagnosis> m_configFailure;

    // Whether the last poll saw Apache run; nothing before the first.
    std::optional<bool> m_lastSeenRunning;
    std::optional<QDateTime> m_lastReloadDate;
    std::optional<QDateTime> m_lastDiagnosisDate;
    std::optional<QString> m_dismissedSignature;

    // Touched only on the poll thread.
    QTimer* m_watchTimer = nullptr;
    std::unique_ptr<SerialQueue> m_pollQueue;
    std::unique_ptr<SerialQueue> m_diagnosisQueue;
};
