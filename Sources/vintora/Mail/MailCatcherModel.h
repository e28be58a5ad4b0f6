#pragma once

#include "VintoraCore/Setup/Recipe.h"
#include "vintora/Models/RecipeRunModel.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

// The app's one picture of the mail catcher: installed, answering, how many caught messages are unread, and whether
// the last update of the PHP pools failed. The unread count is polled every 30 seconds while the app is in front,
// and at once when it comes to the front. The catcher counts as on unless the configuration says off.
class MailCatcherModel : public QObject {
    Q_OBJECT

public:
    // What the model asks; the blocking calls run off the interface thread.
    struct Services {
        std::function<bool()> isBinaryInstalled;
        std::function<bool()> isRunning;
        std::function<std::optional<int>()> unreadCount;
        // Deletes the mail of the sites `existing` does not name, and gives those sites.
        std::function<QStringList(const QSet<QString>& existing)> deleteMailFromRemovedSites;
        // Throws what failed.
        std::function<void()> resyncPools;
        std::function<bool()> catcherEnabled;
        // Stores the on/off choice in the configuration; throws when it cannot be saved.
        std::function<void(bool on)> storeEnabled;
        std::function<bool()> appIsActive;
        // Who carries out the install recipe's steps and tells which are done already.
        RecipeServices recipes;
        std::chrono::milliseconds pollInterval{30000};
        std::chrono::milliseconds answerWait{500};

        static Services live();
    };

    static MailCatcherModel& shared();
    explicit MailCatcherModel(Services services, QObject* parent = nullptr);

    // Homebrew's mailpit, then the launch agent that runs it.
    static Recipe installRecipe();

    bool installed() const { return m_installed; }
    bool running() const { return m_running; }
    int unread() const { return m_unread; }
    const std::optional<QString>& resyncError() const { return m_resyncError; }
    // The install run, its steps and its log, which the mail pane and the settings show.
    RecipeRunModel& install() { return *m_install; }
    // Why the last install failed; cleared when the next one starts.
    const std::optional<QString>& installError() const { return m_install->errorMessage(); }
    bool installing() const { return m_install->isRunning(); }
    Services& services() { return m_services; }

    // Polls now and every 30 seconds, and on every activation of the app; once per model, however often called.
    void startPolling();
    // Reads the catcher's state, whatever the on/off choice.
    QCoro::Task<> refresh();
    // Installs and starts the catcher and points the PHP pools at it; whether the install recipe succeeded.
    QCoro::Task<bool> installAndStart();
    // Throws when the choice cannot be stored.
    QCoro::Task<> setEnabled(bool on);
    // Deletes the caught mail of sites that no longer exist; whether any was deleted.
    QCoro::Task<bool> cleanUpRemovedSites(QSet<QString> existing);
    // One poll: a refresh while the app is in front, the catcher on and installed.
    QCoro::Task<> pollIfActive();

signals:
    void changed();

private:
    QCoro::Task<> resyncPools();
    void set(bool installed, bool running, int unread);

    Services m_services;
    bool m_installed = false;
    bool m_running = false;
    int m_unread = 0;
    std::optional<QString> m_resyncError;
    RecipeRunModel* m_install;
    QTimer* m_poll = nullptr;
};
