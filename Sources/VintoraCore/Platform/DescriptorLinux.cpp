#include "VintoraCore/Platform/Descriptor.h"

#include "VintoraCore/Platform/SystemFailure.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

DescriptorPair makePipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw SystemFailure("Could not make a pipe", errno);
    return {Descriptor(ends[0]), Descriptor(ends[1])};
}

DescriptorPair makeSocketPair()
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw SystemFailure("Could not make a socket pair", errno);
    return {Descriptor(ends[0]), Descriptor(ends[1])};
}
