#pragma once

#include "VintoraCore/Drives/DriveHolder.h"
#include "VintoraCore/Privileged/PrivilegedShell.h"
#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Support/Clock.h"
#include "VintoraCore/Support/CommandRunning.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Makes the programs that hold files on a drive, or in a drive folder, let go: the web servers by a reload and a
// graceful restart, which close the logs and documents of the sites served from there, and everything else by
// finding it with `lsof` and, when asked, waiting for it.
class DriveRelease {
public:
    struct Setting {
        CommandRunning* runner = nullptr;
        Clock* clock = &Clock::system();
        std::function<QList<Domain>()> sites;
        std::function<void()> reloadNginx;
        // The configured Apache restart command with "graceful" for its verb; nothing when it has no "restart".
        std::function<std::optional<QString>()> gracefulCommand;
        // The root helper's graceful restart: false when it does not run this Apache; throws when it failed.
        std::function<bool()> helperGraceful;
        AdministratorShell administrator;
    };

    static DriveRelease& shared();
    explicit DriveRelease(Setting setting)
        : m_setting(std::move(setting))
    {
    }

    // Releases the web servers from the volume or folder at `path`, or from every drive without one. True when a
    // graceful restart ran and reported no failure; false when no site is served from there, when no graceful
    // command can be made, or when it failed. Never throws: the caller measures the outcome with the holders.
    bool releaseApache(const std::optional<QString>& path);

    // Every process with an open file on the file system mounted at `path`; none when `lsof` finds none or fails.
    QList<DriveHolder> openFileHolders(const QString& path);
    // Searches up to `attempts` times, a second apart, until nothing holds `path`; the last search's holders.
    QList<DriveHolder> waitForRelease(const QString& path, int attempts);

private:
    bool gracefulRestart(const QString& command);

    Setting m_setting;
};
