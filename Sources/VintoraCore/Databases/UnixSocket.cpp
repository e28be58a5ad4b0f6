#include "VintoraCore/Databases/UnixSocket.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace UnixSocket {

Descriptor streamSocket()
{
    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM, 0));
    // The servers that we start must not inherit a client's connection.
    if (socket && ::fcntl(socket.get(), F_SETFD, FD_CLOEXEC) != 0)
        return {};
    return socket;
}

bool fillAddress(sockaddr_un& address, const QString& path)
{
    const QByteArray bytes = path.toUtf8();
    address = {};
    if (bytes.isEmpty() || bytes.size() > maximumPathBytes || size_t(bytes.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
}

Descriptor connect(const QString& path)
{
    sockaddr_un address;
    if (!fillAddress(address, path))
        return {};
    Descriptor socket = streamSocket();
    if (!socket)
        return {};
    int result = 0;
    do
        result = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    while (result < 0 && errno == EINTR);
    if (result < 0)
        return {};
    return socket;
}

bool answers(const QString& path)
{
    return connect(path).isOpen();
}

} // namespace UnixSocket
