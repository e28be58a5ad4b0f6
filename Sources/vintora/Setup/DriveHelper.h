#pragma once

#include "VintoraCore/Platform/LoginItem.h"
#include "VintoraCore/Platform/RunningApplications.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The parts of this Mac that the menu-bar helper's registration touches. The live ones are the running app's own
// bundle and the account's home folder.
struct DriveHelperSystem {
    // ".../Vintora.app"
    QString appBundle;
    QString home;
    std::function<LoginItem::Status()> status;
    // Each gives the system's reason when it fails.
    std::function<std::optional<QString>()> registerItem;
    std::function<std::optional<QString>()> unregisterItem;
    std::function<QList<RunningApplication>()> running;
    // Asks the process to quit, as the system's terminate request does.
    std::function<void(pid_t)> terminate;
    std::function<void(pid_t)> sendSigterm;
    std::function<bool(pid_t)> isAlive;
    std::function<bool(pid_t, const QString& executable)> isOutdated;
    // Opens an application bundle, without waiting for it; any thread.
    std::function<void(const QString& bundle)> open;
    // The wait between two looks at a helper that was asked to quit; any thread.
    std::function<void()> pause;

    static DriveHelperSystem live();
};

// The one place that registers, starts, restarts and stops the menu-bar helper, which ships inside the app and runs
// in every login session. It is registered twice, as a login item and as a launch agent that opens it, so that it
// starts whichever one the system honours. It keeps no state of its own. Main thread.
class DriveHelper {
public:
    static inline const QString bundleIdentifier = QStringLiteral("dev.ardentine.vintora.helper");
    static inline const QString agentLabel = QStringLiteral("org.vintora.helper");

    explicit DriveHelper(DriveHelperSystem system);
    static DriveHelper& shared();

    QString helperPath() const;
    QString agentPath() const;
    bool isBundled() const;
    QString agentPlist() const;

    // Writes the launch agent when the helper is bundled and the file says anything else. Never fails.
    void installAgent() const;
    void removeAgent() const;
    // Starts the bundled helper unless one runs already, from wherever it runs.
    void launch() const;
    // Turns the helper on or off as a whole. Throws `Error` with the system's reason when the login item cannot be
    // registered or unregistered; the launch agent is then already written or removed.
    void setEnabled(bool on) const;
    QString statusText() const;
    // At launch: registers an agent-only helper as a login item, then, unless the user turned the helper off, keeps
    // the agent current and starts the helper, or restarts it when its program was replaced under it.
    void ensureRunning() const;

private:
    bool migrateRegistration() const;
    std::optional<RunningApplication> outdatedInstance() const;
    // Waits up to five seconds in the background for the old helper to go, then opens the bundled one; a helper
    // that will not go is left running and none is opened.
    void restart(const RunningApplication& helper) const;

    DriveHelperSystem m_system;
};
