#include "VintoraCore/Setup/MariaDBService.h"

#include "VintoraCore/Platform/MachineInfo.h"
#include "VintoraCore/Records/VintoraFolders.h"
#include "VintoraCore/Support/Quoting.h"

#include <QFileInfo>
#include <QLocalSocket>

namespace MariaDBService {

NotAnswering::NotAnswering()
    : Error(QStringLiteral("MariaDB was started but does not answer. Check `brew services list` and the .err log in "
                           "Homebrew's var/mysql folder."))
{
}

namespace {

// A socket file from before the last boot that nobody answers on is a leftover of a router that did not end.
bool isLeftover(const QString& socket, const std::optional<QDateTime>& bootTime)
{
    if (!bootTime)
        return false;
    const QDateTime modified = QFileInfo(socket).lastModified();
    if (!modified.isValid() || modified >= *bootTime)
        return false;
    QLocalSocket connection;
    connection.connectToServer(socket);
    const bool answered = connection.waitForConnected(1000);
    connection.abort();
    return !answered;
}

} // namespace

std::optional<QString> liveRouterSocket()
{
    const QString socket = vintoraConfigFile(QStringLiteral("run/local.sock"));
    if (!QFileInfo::exists(socket) || isLeftover(socket, MachineInfo::bootTime()))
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
