#include "VintoraCore/Setup/MariaDBService.h"

#include "VintoraCore/Databases/MySQLProxy.h"
#include "VintoraCore/Platform/MachineInfo.h"
#include "VintoraCore/Support/Quoting.h"

#include <QFileInfo>

namespace MariaDBService {

NotAnswering::NotAnswering()
    : Error(QStringLiteral("MariaDB was started but does not answer. Check `brew services list` and the .err log in "
                           "Homebrew's var/mysql folder."))
{
}

std::optional<QString> liveRouterSocket()
{
    const QString socket = MySQLProxy::localSocket();
    if (!QFileInfo::exists(socket) || MySQLProxy::isLeftover(socket, MachineInfo::bootTime()))
        return std::nullopt;
    return socket;
}

bool isRunning(const QString& prefix, CommandRunning& runner, const RouterSocket& routerSocket)
{
    QString command = shellQuoted(prefix + QStringLiteral("/opt/mariadb/bin/mariadb-admin"));
    if (const auto socket = routerSocket())
        command += " -S " + shellQuoted(*socket);
    try {
        runner.run(command + QStringLiteral(" ping 2>&1"));
        return true;
    } catch (const Error&) {
        return false;
    }
}

void start(const QString& prefix, CommandRunning& runner, int attempts, const std::function<void()>& pause,
           const RouterSocket& routerSocket)
{
    runner.run(shellQuoted(prefix + QStringLiteral("/bin/brew")) + QStringLiteral(" services start mariadb"));
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (isRunning(prefix, runner, routerSocket))
            return;
        pause();
    }
    throw NotAnswering();
}

} // namespace MariaDBService
