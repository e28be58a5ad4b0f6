#include "VintoraCore/Drives/DriveRelease.h"

#include "VintoraCore/Nginx/NginxManager.h"
#include "VintoraCore/Privileged/PrivilegedAccess.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Sites/AdministratorScript.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Support/Quoting.h"

#include <algorithm>

DriveRelease& DriveRelease::shared()
{
    static DriveRelease release({
        .runner = &ShellRunner::shared(),
        .sites = [] { return ConfigFileManager::shared().parseDomains(); },
        .reloadNginx = [] { NginxManager::shared().releaseForEject(); },
        .gracefulCommand = [] { return ConfigStore::shared().config().apacheCommand(QStringLiteral("graceful")); },
        .helperGraceful = [] { return PrivilegedAccess::shared().apache(QStringLiteral("graceful")); },
        .administrator =
            [](const QString& command, const std::optional<QString>& prompt) {
                return PrivilegedShell::runAsAdministrator(command, prompt);
            },
    });
    return release;
}

bool DriveRelease::releaseApache(const std::optional<QString>& path)
{
    const QString folder = path ? *path : QStringLiteral("/Volumes");
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    const QList<Domain> sites = m_setting.sites();
    // A site served from the folder itself holds it as much as one served from below it.
    const bool served = std::ranges::any_of(sites, [&](const Domain& site) {
        return site.path.startsWith(prefix) || (path && site.path + u'/' == prefix);
    });
    if (!served)
        return false;

    m_setting.reloadNginx();
    const std::optional<QString> command = m_setting.gracefulCommand();
    if (!command)
        return false;
    return gracefulRestart(*command);
}

bool DriveRelease::gracefulRestart(const QString& command)
{
    try {
        if (m_setting.helperGraceful())
            return true;
    } catch (const Error&) {
        return false;
    }
    try {
        const QString output = m_setting.administrator(AdministratorScript::wrappedRestart(command), std::nullopt);
        return !AdministratorScript::restartFailure(output);
    } catch (const Error&) {
        return false;
    }
}

QList<DriveHolder> DriveRelease::openFileHolders(const QString& path)
{
    // Whole command names: cut to nine letters, mds_stores and mdworker_shared would pass for programs to close.
    try {
        return DriveHolders::fromTable(m_setting.runner->run(QStringLiteral("lsof +c 0 +f -- ") + shellQuoted(path)));
    } catch (const Error&) {
        return {};
    }
}

QList<DriveHolder> DriveRelease::waitForRelease(const QString& path, int attempts)
{
    QList<DriveHolder> holders;
    for (int search = 1; search <= attempts; ++search) {
        holders = openFileHolders(path);
        if (holders.isEmpty() || search == attempts)
            break;
        m_setting.clock->sleep(std::chrono::seconds(1));
    }
    return holders;
}
