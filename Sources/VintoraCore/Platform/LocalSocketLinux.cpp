#include "VintoraCore/Platform/LocalSocketLinux.h"

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

ListeningSocket::ListeningSocket(const QString& folder, int type)
    : m_path(QStringLiteral("%1/%2.%3.sock").arg(folder).arg(::getuid()).arg(::getpid()).toUtf8())
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(m_path.size()) >= sizeof address.sun_path)
        return;
    std::memcpy(address.sun_path, m_path.constData(), size_t(m_path.size()));

    Descriptor socket(::socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket)
        return;
    // A process of ours with this id that ended without removing its socket left it behind.
    ::unlink(m_path.constData());
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return;
    if (::chmod(m_path.constData(), 0666) != 0 || (type == SOCK_STREAM && ::listen(socket.get(), 16) != 0)) {
        ::unlink(m_path.constData());
        return;
    }
    m_socket = std::move(socket);
}

ListeningSocket::~ListeningSocket()
{
    if (m_socket)
        ::unlink(m_path.constData());
}
