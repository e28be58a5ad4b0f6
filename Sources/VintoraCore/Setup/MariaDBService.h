#pragma once

#include "VintoraCore/Support/CommandRunning.h"
#include "VintoraCore/Support/Error.h"

#include <QString>

#include <functional>
#include <optional>

// Homebrew's MariaDB server: whether it answers, and starting it as a Homebrew service.
namespace MariaDBService {

class NotAnswering : public Error {
public:
    NotAnswering();
};

// The socket that the database router moved the local server to, when it is live: it exists and was made since the
// last boot, or still answers. Nothing otherwise, and the client's default socket is used.
using RouterSocket = std::function<std::optional<QString>()>;
std::optional<QString> liveRouterSocket();

// `mariadb-admin ping` succeeds; its output is not looked at. Never throws.
bool isRunning(const QString& prefix, CommandRunning& runner, const RouterSocket& routerSocket = liveRouterSocket);

// Starts the service, then asks up to `attempts` times whether the server answers, pausing after each no. Throws
// the start command's failure, or `NotAnswering`; nothing is stopped or undone.
void start(const QString& prefix, CommandRunning& runner, int attempts, const std::function<void()>& pause,
           const RouterSocket& routerSocket = liveRouterSocket);

} // namespace MariaDBService
