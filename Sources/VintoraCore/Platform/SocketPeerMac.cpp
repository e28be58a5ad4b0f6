/*
 * Asks the kernel about the socket's other end, the user and the process by separate calls; a
 * failed call, or a process id not above 0, gives none.
 */
#include "VintoraCore/Platform/SocketPeer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

std::optional<uid_t> peerUserID(int socket)
{
    uid_t user = 0;
    gid_t group = 0;
    if (getpeereid(socket, &user, &group) != 0)
        return std::nullopt;
    return user;
}

std::optional<pid_t> peerProcessID(int socket)
{
    pid_t pid = 0;
    socklen_t size = sizeof pid;
    if (getsockopt(socket, SOL_LOCAL, LOCAL_PEERPID, &pid, &size) != 0 || pid <= 0)
        return std::nullopt;
    return pid;
}
