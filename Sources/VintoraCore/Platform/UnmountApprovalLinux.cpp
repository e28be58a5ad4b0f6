#include "VintoraCore/Platform/UnmountApproval.h"

#include "VintoraCore/Platform/LocalSocketLinux.h"
#include "VintoraCore/Platform/SocketPeer.h"

#include <cerrno>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr auto approverFolder = "/var/run/diskarbitration/approvers";
constexpr int requestMilliseconds = 5000;

bool waitForInput(int descriptor, int milliseconds)
{
    pollfd wanted{.fd = descriptor, .events = POLLIN};
    int ready;
    do
        ready = ::poll(&wanted, 1, milliseconds);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// The volume path up to its line feed; none when the asker sends none in time.
std::optional<QString> readRequest(int connection)
{
    QByteArray request;
    char buffer[1024];
    while (!request.contains('\n') && request.size() < 8192) {
        if (!waitForInput(connection, requestMilliseconds))
            return std::nullopt;
        const auto count = ::recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0)
            return std::nullopt;
        request.append(buffer, count);
    }
    const auto end = request.indexOf('\n');
    return end < 0 ? std::nullopt : std::optional(QString::fromUtf8(request.left(end)));
}

// The system's unmounter runs as root; this account may ask too. Anyone else could make the approver act on a
// volume by naming it, so their requests go unanswered.
bool isUnmounter(int connection)
{
    const auto peer = peerUserID(connection);
    return peer && (*peer == 0 || *peer == ::getuid());
}

QByteArray answer(const std::optional<QString>& refusal)
{
    if (!refusal)
        return "allow\n";
    auto message = *refusal;
    message.replace(u'\n', u' ');
    return "busy " + message.toUtf8() + '\n';
}

void sendAll(int connection, const QByteArray& bytes)
{
    for (qsizetype sent = 0; sent < bytes.size();) {
        const auto count = ::send(connection, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (count <= 0)
            return;
        sent += count;
    }
}

} // namespace

struct UnmountApprover::Registration {
    ListeningSocket listener{QString::fromLatin1(approverFolder), SOCK_STREAM};
    DescriptorPair wake = makePipe();
    std::thread requests;
};

UnmountApprover::UnmountApprover(Decision decide)
    : m_decide(std::move(decide))
{
}

UnmountApprover::~UnmountApprover()
{
    stop();
}

bool UnmountApprover::start()
{
    if (m_registration)
        return true;
    auto registration = std::make_unique<Registration>();
    if (!registration->listener.isOpen())
        return false;
    registration->requests =
        std::thread([listener = registration->listener.get(), wake = registration->wake.first.get(), this] {
            pollfd wanted[] = {{.fd = listener, .events = POLLIN}, {.fd = wake, .events = POLLIN}};
            for (;;) {
                if (::poll(wanted, 2, -1) < 0 && errno != EINTR)
                    return;
                if (wanted[1].revents != 0)
                    return;
                if (wanted[0].revents == 0)
                    continue;
                const Descriptor connection(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
                if (!connection || !isUnmounter(connection.get()))
                    continue;
                if (const auto volume = readRequest(connection.get()))
                    sendAll(connection.get(), answer(m_decide(*volume)));
            }
        });
    m_registration = std::move(registration);
    return true;
}

void UnmountApprover::stop()
{
    if (!m_registration)
        return;
    // Closing a listening socket does not wake a thread that waits on it, so the thread has a pipe of its own.
    m_registration->wake.second.reset();
    m_registration->requests.join();
    m_registration.reset();
}
