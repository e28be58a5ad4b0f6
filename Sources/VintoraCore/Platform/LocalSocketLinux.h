#pragma once

#include "VintoraCore/Platform/Descriptor.h"

#include <QString>

// A Unix-domain socket that this process offers in one of the rendezvous folders where Linux programs find what a
// Mac would reach through a system service. It is bound at "<folder>/<uid>.<pid>.sock", open to every account, and
// removed when it goes. The folder is made by the system, sticky and world-writable, so that no account can remove
// another's socket.
class ListeningSocket {
public:
    // Binds a socket of `type` (SOCK_STREAM or SOCK_DGRAM); without a folder, or when binding fails, the socket is
    // not open.
    ListeningSocket(const QString& folder, int type);
    ~ListeningSocket();
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    int get() const noexcept { return m_socket.get(); }
    bool isOpen() const noexcept { return m_socket.isOpen(); }

private:
    Descriptor m_socket;
    QByteArray m_path;
};
