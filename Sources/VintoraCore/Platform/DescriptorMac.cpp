#include "VintoraCore/Platform/Descriptor.h"

#include "VintoraCore/Platform/SystemFailure.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

// macOS has neither pipe2 nor SOCK_CLOEXEC. The gap before FD_CLOEXEC is set does not matter to our children, which
// are spawned with POSIX_SPAWN_CLOEXEC_DEFAULT.
static DescriptorPair closedOnExec(int ends[2])
{
    DescriptorPair pair{Descriptor(ends[0]), Descriptor(ends[1])};
    ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    return pair;
}

DescriptorPair makePipe()
{
    int ends[2];
    if (::pipe(ends) != 0)
        throw SystemFailure("Could not make a pipe", errno);
    return closedOnExec(ends);
}

DescriptorPair makeSocketPair()
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        throw SystemFailure("Could not make a socket pair", errno);
    const int on = 1;
    ::setsockopt(ends[0], SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
    ::setsockopt(ends[1], SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
    return closedOnExec(ends);
}
