#pragma once

#include <optional>

#include <sys/types.h>

// Who is at the other end of a connected Unix-domain socket, as the kernel recorded it when the connection was
// made. Nothing here throws: a descriptor that is not such a socket has no answer.

// The peer's effective user id.
std::optional<uid_t> peerUserID(int socket);

// The peer's process id. On Linux it is counted in this process's PID namespace; a peer outside it gives none.
std::optional<pid_t> peerProcessID(int socket);
