#include "VintoraCore/Platform/SocketPeer.h"

#include <sys/socket.h>

namespace {

std::optional<ucred> peerCredentials(int socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return credentials;
}

} // namespace

std::optional<uid_t> peerUserID(int socket)
{
    const auto credentials = peerCredentials(socket);
    // A socket that was never connected reports the overflow id (uid and gid -1) rather than failing.
    if (!credentials || credentials->uid == uid_t(-1))
        return std::nullopt;
    return credentials->uid;
}

std::optional<pid_t> peerProcessID(int socket)
{
    const auto credentials = peerCredentials(socket);
    if (!credentials || credentials->pid <= 0)
        return std::nullopt;
    return credentials->pid;
}
