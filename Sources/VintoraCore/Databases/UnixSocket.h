#pragma once

#include "VintoraCore/Platform/Descriptor.h"

#include <QString>

#include <sys/un.h>

// Plain connections to Unix-domain stream sockets, which is how the database servers are reached.
namespace UnixSocket {

// The longest socket path that fits every system's address: a Mac's holds 104 bytes, the terminator included.
inline constexpr qsizetype maximumPathBytes = 103;

// A new Unix-domain stream socket, closed on exec; closed when the system refuses one.
Descriptor streamSocket();
// `address` for `path`; false when the path is empty or too long.
bool fillAddress(sockaddr_un& address, const QString& path);

// A connected stream socket, or a closed descriptor when nothing accepts at `path` (or the path is too long). The
// connect blocks without a time-out, as a local one answers or fails at once.
Descriptor connect(const QString& path);

// Whether something accepts a connection at `path`; the probe is closed at once.
bool answers(const QString& path);

} // namespace UnixSocket
