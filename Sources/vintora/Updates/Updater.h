#pragma once

#include "VintoraCore/Support/BusyTracker.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class Dialogs;
struct UpdateFeed;

// Where updates come from and what installing one touches. The feed address and the public key are build settings,
// empty by default; without both, nothing is ever checked.
struct UpdaterSetting {
    QString feedAddress;
    // The raw 32-byte Ed25519 key that signs every archive.
    QByteArray publicKey;
    QString currentVersion;
    // ".../Vintora.app"
    QString bundle;
    // Fetches a document; throws `Error`. Off the main thread.
    std::function<QByteArray(const QUrl&)> fetch;
    // Off the main thread; throws `Error`.
    std::function<void(const QString& archive, const QString& bundle)> replaceBundle;
    // Ends this app as a closed window does, once its saves and long jobs are done, and starts the bundle's program
    // as it leaves.
    std::function<void(const QString& bundle)> relaunch;
    BusyTracker* busy = &BusyTracker::shared();
    std::chrono::milliseconds checkInterval = std::chrono::hours(24);

    static UpdaterSetting live();
};

// The app's software update: a daily check of the feed when automatic checks are on, a check on request, the
// standard questions and reports, and an install that downloads the archive and verifies its signature at once, then
// replaces the bundle and relaunches as soon as no long job runs. Main thread only.
class Updater : public QObject {
    Q_OBJECT

public:
    static inline const QString feedOverrideKey = QStringLiteral("vn.updateFeedOverride");
    static inline const QString automaticKey = QStringLiteral("vn.updateAutomaticChecks");
    static inline const QString lastCheckKey = QStringLiteral("vn.updateLastCheck");
    // When the updater first ran: its first automatic check comes one interval later, not at that launch.
    static inline const QString firstLaunchKey = QStringLiteral("vn.updateFirstLaunch");

    Updater(UpdaterSetting setting, Dialogs& dialogs, QObject* parent = nullptr);
    static Updater& shared();

    bool canCheckForUpdates() const;
    const std::optional<QDateTime>& lastCheckDate() const { return m_lastCheck; }
    bool automaticallyChecks() const;
    void setAutomaticallyChecks(bool on);

    // The stored override of the feed address, handed over as it is; else the configured one.
    QString feedAddress() const;

    // `byUser`: report "up to date" and failures too; an automatic check only offers an update it found.
    QCoro::Task<> checkForUpdates(bool byUser = true);

signals:
    void changed();

private:
    QCoro::Task<> install(UpdateFeed feed);
    QCoro::Task<> replaceAndRelaunch(QString archive);
    // Runs `then` now when no long job runs, else once the last one ends.
    void afterLongJobs(const std::function<void()>& then);
    void endCycle();
    void scheduleAutomaticCheck();

    UpdaterSetting m_setting;
    Dialogs& m_dialogs;
    bool m_checking = false;
    std::optional<QDateTime> m_lastCheck;
    QDateTime m_firstLaunch;
    QTimer m_daily;
};

// "Never checked", or "Last checked: " and how long ago, in words.
QString lastCheckedText(const std::optional<QDateTime>& lastCheck, const QDateTime& now = QDateTime::currentDateTime());
