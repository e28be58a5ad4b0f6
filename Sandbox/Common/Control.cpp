/*
 * Carries a command over a Unix socket and brings its exit status back. The client connects, sends
 * its arguments in one message together with its standard streams and working folder, then waits
 * for a single int. The listening side unpacks that message, takes the sender's user and process
 * from the kernel, and answers on the same connection. SOCK_SEQPACKET keeps message boundaries, so
 * neither side has to mark lengths or join pieces.
 */
#include "Common/Control.h"

#include "Common/Paths.h"
#include "Common/System.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Standard input, output and error, then the working folder; the receiver refuses a request with
// any other count.
constexpr int descriptorCount = 4;
constexpr size_t largestRequest = 256 * 1024;

sockaddr_un addressOf(const char* path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The ending zero must fit too: with the 108 bytes of Linux, a path may have 107 characters.
    if (std::strlen(path) >= sizeof address.sun_path)
        throw SystemError(path, ENAMETOOLONG);
    std::strcpy(address.sun_path, path);
    return address;
}

} // namespace

int connectTo(const char* path)
{
    const int socket = check(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0), "socket");
    const auto address = addressOf(path);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        // Saved first, since close may change errno.
        const int error = errno;
        ::close(socket);
        throw SystemError(path, error);
    }
    return socket;
}

void sendRequest(int socket, const std::vector<std::string>& arguments)
{
    std::string payload;
    for (const auto& argument : arguments) {
        payload += argument;
        payload += '\0';
    }
    const int folder = check(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC), "working folder");
    const int descriptors[descriptorCount] = {0, 1, 2, folder};

    iovec part{payload.data(), payload.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof descriptors)]{};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof descriptors);
    std::memcpy(CMSG_DATA(header), descriptors, sizeof descriptors);
    check(int(::sendmsg(socket, &message, MSG_NOSIGNAL)), "send");
    ::close(folder);
}

int receiveStatus(int socket)
{
    int status = 1;
    for (;;) {
        const auto count = ::recv(socket, &status, sizeof status, 0);
        if (count < 0 && errno == EINTR)
            continue;
        // A connection closed without an answer gives a count of 0, which is reported as failure
        // 1.
        return count == sizeof status ? status : 1;
    }
}

int listenAt(const char* path, mode_t mode)
{
    const int socket = check(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0), "socket");
    const auto address = addressOf(path);
    ::unlink(path);
    // The path is cleared just before, since bind fails with EADDRINUSE on a socket file left by
    // an earlier run.
    check(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), path);
    // Set before listen: until then connections are refused, so no client gets in under the
    // permissions that the umask gave.
    check(::chmod(path, mode), path);
    check(::listen(socket, 64), path);
    return socket;
}

std::optional<Request> receiveRequest(int connection)
{
    std::string payload(largestRequest, '\0');
    iovec part{payload.data(), payload.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * descriptorCount)]{};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // Descriptors arrive already marked close-on-exec, leaving no moment in which a program
    // started by another thread could inherit them. With no message waiting, the call fails at
    // once and the result is none.
    const auto count = ::recvmsg(connection, &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
    if (count <= 0)
        return std::nullopt;

    Request request;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        // cmsg_len includes the header: on 64-bit Linux four descriptors give (32 - 16) / 4 = 4.
        const size_t received = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        request.descriptors.resize(received);
        std::memcpy(request.descriptors.data(), CMSG_DATA(header), received * sizeof(int));
    }
    const bool whole = !(message.msg_flags & (MSG_TRUNC | MSG_CTRUNC));
    if (!whole || request.descriptors.size() != descriptorCount) {
        // The kernel has already opened these in this process, so refusing the request without
        // closing them would leak them.
        for (const int descriptor : request.descriptors)
            ::close(descriptor);
        return std::nullopt;
    }

    payload.resize(size_t(count));
    for (size_t start = 0; start < payload.size();) {
        const auto end = payload.find('\0', start);
        // "ls\0-l\0" gives "ls" and "-l". Two zeros in a row keep an empty argument, and a last
        // one without its zero runs to the end.
        request.arguments.push_back(payload.substr(start, end - start));
        start = end == std::string::npos ? payload.size() : end + 1;
    }

    ucred peer{};
    socklen_t size = sizeof peer;
    check(::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size), "SO_PEERCRED");
    request.uid = peer.uid;
    request.pid = peer.pid;
    return request;
}

void sendStatus(int connection, int status)
{
    ::send(connection, &status, sizeof status, MSG_NOSIGNAL);
}

void forwardAndExit(const char* program, std::span<char*> arguments)
{
    std::vector<std::string> request{program};
    request.insert(request.end(), arguments.begin(), arguments.end());
    try {
        const int socket = connectTo(controlSocket);
        sendRequest(socket, request);
        std::exit(receiveStatus(socket));
    } catch (const SystemError& error) {
        std::fprintf(stderr, "%s: cannot reach launchd: %s\n", program, error.what());
        // 3 tells the caller that nobody is listening, because the socket file is absent or has no
        // listener; any other failure gives 1.
        std::exit(error.error() == ENOENT || error.error() == ECONNREFUSED ? 3 : 1);
    }
}
