#include "VintoraCore/Databases/MySQLProxy.h"

#include "VintoraCore/Databases/LocalAccounts.h"
#include "VintoraCore/Databases/SitePaths.h"
#include "VintoraCore/Databases/UnixSocket.h"
#include "VintoraCore/Platform/MachineInfo.h"
#include "VintoraCore/Platform/ProcessTable.h"
#include "VintoraCore/Platform/SocketPeer.h"
#include "VintoraCore/Records/VintoraFolders.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

std::optional<ino_t> inodeOf(const QString& path)
{
    struct stat status{};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status.st_ino;
}

void complain(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

bool writeAll(int descriptor, const char* bytes, ssize_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(descriptor, bytes, size_t(count));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= written;
    }
    return true;
}

// Copies bytes both ways until either side closes or fails. An idle connection costs no processor time: poll waits
// without a time-out.
void pump(int client, int server)
{
    std::array<char, 65536> buffer{};
    std::array<pollfd, 2> ends{pollfd{client, POLLIN, 0}, pollfd{server, POLLIN, 0}};
    for (;;) {
        ends[0].revents = ends[1].revents = 0;
        const int ready = ::poll(ends.data(), ends.size(), -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return;
        for (int side = 0; side < 2; ++side) {
            if (ends[size_t(side)].revents == 0)
                continue;
            const int from = side == 0 ? client : server;
            const int to = side == 0 ? server : client;
            ssize_t got = 0;
            do
                got = ::read(from, buffer.data(), buffer.size());
            while (got < 0 && errno == EINTR);
            if (got <= 0 || !writeAll(to, buffer.data(), got))
                return;
        }
    }
}

// The self-pipe through which the termination signals reach a thread.
int terminationPipe[2] = {-1, -1};

void onTermination(int signal)
{
    const char number = char(signal);
    [[maybe_unused]] const auto written = ::write(terminationPipe[1], &number, 1);
}

void installTerminationHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (::pipe(terminationPipe) != 0)
            return;
        ::fcntl(terminationPipe[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(terminationPipe[1], F_SETFD, FD_CLOEXEC);
        struct sigaction action{};
        action.sa_handler = onTermination;
        sigemptyset(&action.sa_mask);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            ::sigaction(signal, &action, nullptr);
    });
}

void awaitTermination()
{
    char number = 0;
    while (::read(terminationPipe[0], &number, 1) < 0 && errno == EINTR) {}
}

} // namespace

// The route table, reloaded at most every 3 seconds on demand by a connecting client.
class MySQLProxy::Router {
public:
    Router(QString recordsFile, QString runDirectory)
        : m_recordsFile(std::move(recordsFile))
        , m_runDirectory(std::move(runDirectory))
    {
    }

    QString socketFor(const std::optional<QString>& folder, const QString& local)
    {
        const std::lock_guard lock(m_mutex);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (!m_loaded || m_loaded->msecsTo(now) > 3000) {
            // A file that does not read keeps the records of the last good reading.
            if (const auto records = OffloadRecords::read(m_recordsFile))
                m_records = *records;
            m_routes = sortedRoutes(databaseRoutes(m_records, m_runDirectory));
            m_loaded = now;
        }
        return route(folder, m_routes, local);
    }

private:
    const QString m_recordsFile;
    const QString m_runDirectory;
    std::mutex m_mutex;
    std::optional<QDateTime> m_loaded;
    QMap<QString, OffloadRecord> m_records;
    QList<Route> m_routes;
};

// One listening socket and the thread that accepts on it. The thread ends only when the socket is closed: any other
// failure (running out of descriptors, for one) is waited out, so clients are served again once it passes.
struct MySQLProxy::Listener {
    Descriptor socket;
    std::atomic<bool> closing{false};
    std::thread acceptor;

    ~Listener()
    {
        closing = true;
        // Closing a listening socket does not wake an accept on Linux; shutting it down does, everywhere.
        ::shutdown(socket.get(), SHUT_RDWR);
        if (acceptor.joinable())
            acceptor.join();
    }
};

MySQLProxy& MySQLProxy::shared()
{
    static MySQLProxy proxy(Setting{
        .offloadRecordsFile = OffloadRecords::defaultPath(),
        .runDirectory = vintoraConfigFile(QStringLiteral("run")),
        .people = [] { return LocalAccounts::people(); },
        .user = ::getuid(),
    });
    return proxy;
}

MySQLProxy::MySQLProxy(Setting setting)
    : m_setting(std::move(setting))
    , m_router(std::make_shared<Router>(m_setting.offloadRecordsFile, m_setting.runDirectory))
{
}

MySQLProxy::~MySQLProxy()
{
    stop();
}

QString MySQLProxy::defaultSocket()
{
    return QStringLiteral("/tmp/mysql.sock");
}

QString MySQLProxy::localSocket(const QString& home)
{
    return vintoraConfigFile(QStringLiteral("run/local.sock"), home);
}

bool MySQLProxy::isLeftover(const QString& path, const std::optional<QDateTime>& bootTime)
{
    if (!bootTime)
        return false;
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    if (!info.exists() || !modified.isValid() || modified >= *bootTime)
        return false;
    return !UnixSocket::answers(path);
}

QString MySQLProxy::refusalMessage()
{
    return QStringLiteral("Command-line database routing is off: several accounts use this Mac, and routing would "
                          "connect every one of them to the database server as the account running it.");
}

std::optional<QString> MySQLProxy::currentRefusal()
{
    if (LocalAccounts::people().size() >= 2)
        return refusalMessage();
    return std::nullopt;
}

bool MySQLProxy::isActive()
{
    return UnixSocket::answers(localSocket());
}

bool MySQLProxy::restoreDefaultSocket()
{
    if (UnixSocket::answers(defaultSocket()))
        return false;
    QFile::remove(defaultSocket());
    giveBackLocalSocket(defaultSocket(), localSocket());
    return true;
}

QStringList MySQLProxy::status()
{
    const auto answering = [](const QString& path) {
        return UnixSocket::answers(path) ? QStringLiteral("answering") : QStringLiteral("not answering");
    };
    QStringList lines{QStringLiteral("Routing: ")
                      + (isActive() ? QStringLiteral("active (drive helper or `vnta proxy run` is running)")
                                    : QStringLiteral("off"))};
    if (const auto refusal = currentRefusal())
        lines.append(*refusal);
    lines.append(defaultSocket() + QStringLiteral(": ") + answering(defaultSocket()));
    lines.append(QStringLiteral("Local server (") + localSocket() + QStringLiteral("): ") + answering(localSocket()));
    return lines;
}

QList<MySQLProxy::Route> MySQLProxy::databaseRoutes(const QMap<QString, OffloadRecord>& records,
                                                    const QString& runDirectory)
{
    QList<Route> routes;
    for (const OffloadRecord& record : records) {
        if (record.mode != OffloadMode::external || !record.dbInstance)
            continue;
        const QString socket = runDirectory + u'/' + *record.dbInstance + QStringLiteral(".sock");
        QString restoreRoot = record.originalPath;
        if (record.docrootSubpath && !record.docrootSubpath->isEmpty()) {
            restoreRoot = QDir::cleanPath(record.originalPath);
            const QString tail = u'/' + *record.docrootSubpath;
            if (restoreRoot.endsWith(tail))
                restoreRoot.chop(tail.size());
        }
        routes.append({SitePaths::resolved(record.offloadPath + QStringLiteral("/site")), socket});
        routes.append({SitePaths::resolved(restoreRoot), socket});
    }
    return routes;
}

QList<MySQLProxy::Route> MySQLProxy::sortedRoutes(QList<Route> routes)
{
    // An insertion keeps equal lengths in their order, and a Mac has a handful of routes.
    QList<Route> sorted;
    for (Route& candidate : routes) {
        const auto place = std::ranges::find_if(
            sorted, [&](const Route& placed) { return placed.prefix.size() < candidate.prefix.size(); });
        sorted.insert(place, std::move(candidate));
    }
    return sorted;
}

QString MySQLProxy::route(const std::optional<QString>& folder, const QList<Route>& routes, const QString& local)
{
    if (!folder)
        return local;
    for (const Route& candidate : routes)
        if (*folder == candidate.prefix || folder->startsWith(candidate.prefix + u'/'))
            return candidate.socket;
    return local;
}

bool MySQLProxy::isListening() const
{
    const std::lock_guard lock(m_mutex);
    return m_listener != nullptr;
}

bool MySQLProxy::refused()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (m_refusalReading && m_refusalReading->second.msecsTo(now) < 30000)
        return m_refusalReading->first.has_value();
    const bool several = m_setting.people().size() >= 2;
    m_refusalReading = {several ? std::optional(refusalMessage()) : std::nullopt, now};
    return several;
}

bool MySQLProxy::ownsDefaultSocket() const
{
    return m_ownInode != 0 && inodeOf(m_setting.defaultSocket) == m_ownInode;
}

void MySQLProxy::closeListener()
{
    m_listener.reset();
}

void MySQLProxy::engage()
{
    if (refused())
        return standAside();
    closeListener();

    const bool defaultAnswers = UnixSocket::answers(m_setting.defaultSocket);
    const bool localAnswers = UnixSocket::answers(m_setting.localSocket);
    if (defaultAnswers && localAnswers)
        return; // another router holds the path
    if (!defaultAnswers) {
        QFile::remove(m_setting.defaultSocket);
        if (localAnswers)
            listen();
        return;
    }
    // The live local server's socket moves aside. A plain rename: a copy would be no socket, so a failure means we
    // must not take the path.
    if (::rename(QFile::encodeName(m_setting.defaultSocket).constData(),
                 QFile::encodeName(m_setting.localSocket).constData())
        != 0) {
        complain("Cannot move " + m_setting.defaultSocket.toUtf8() + " aside: " + std::strerror(errno) + '\n');
        return;
    }
    listen();
}

void MySQLProxy::listen()
{
    const QString& path = m_setting.defaultSocket;
    Descriptor socket = UnixSocket::streamSocket();
    sockaddr_un address;
    const bool addressed = UnixSocket::fillAddress(address, path);
    if (!socket || !addressed || ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(socket.get(), 128) != 0) {
        complain("Cannot listen on " + path.toUtf8() + ": " + std::strerror(errno) + '\n');
        return;
    }
    // Every local account may connect; the peer check decides who is served.
    ::chmod(QFile::encodeName(path).constData(), 0777);
    m_ownInode = inodeOf(path).value_or(0);

    auto listener = std::make_unique<Listener>();
    listener->socket = std::move(socket);
    const int descriptor = listener->socket.get();
    std::atomic<bool>* closing = &listener->closing;
    const std::shared_ptr<Router> router = m_router;
    const QString local = m_setting.localSocket;
    const uid_t user = m_setting.user;
    listener->acceptor = std::thread([descriptor, closing, router, local, user] {
        while (!*closing) {
            const int client = ::accept(descriptor, nullptr, nullptr);
            if (client < 0) {
                if (*closing)
                    return;
                if (errno != EINTR && errno != ECONNABORTED)
                    std::this_thread::sleep_for(100ms);
                continue;
            }
            ::fcntl(client, F_SETFD, FD_CLOEXEC);
            std::thread([client, router, local, user] {
                Descriptor connection(client);
                const auto peer = peerUserID(client);
                if (!peer || (*peer != user && *peer != 0)) {
                    complain("Refused a database connection from another account.\n");
                    return;
                }
                std::optional<QString> folder;
                if (const auto pid = peerProcessID(client); pid && *pid > 0)
                    if (const auto working = processWorkingFolder(*pid); working && !working->isEmpty())
                        folder = SitePaths::resolved(*working);
                const QString target = router->socketFor(folder, local);
                const Descriptor server = UnixSocket::connect(target);
                if (!server) {
                    complain("No server at " + target.toUtf8() + "; connection refused.\n");
                    return;
                }
                pump(client, server.get());
            }).detach();
        }
    });
    m_listener = std::move(listener);
}

void MySQLProxy::standAside()
{
    if (m_listener) {
        closeListener();
        if (ownsDefaultSocket())
            QFile::remove(m_setting.defaultSocket);
        m_ownInode = 0;
    }
    if (!inodeOf(m_setting.localSocket))
        return;
    if (UnixSocket::answers(m_setting.defaultSocket))
        return;
    QFile::remove(m_setting.defaultSocket);
    giveBackLocalSocket(m_setting.defaultSocket, m_setting.localSocket);
}

void MySQLProxy::giveBackLocalSocket(const QString& defaultPath, const QString& localPath)
{
    if (UnixSocket::answers(localPath))
        ::rename(QFile::encodeName(localPath).constData(), QFile::encodeName(defaultPath).constData());
    else
        QFile::remove(localPath);
}

void MySQLProxy::start()
{
    std::unique_lock lock(m_mutex);
    if (m_running)
        return;
    m_running = true;
    // A client that hangs up mid-write must end its pump, not the process.
    std::signal(SIGPIPE, SIG_IGN);
    QDir().mkpath(m_setting.runDirectory);
    ::chmod(QFile::encodeName(m_setting.runDirectory).constData(), 0700);
    engage();
    m_watchdog = std::thread([this] { watch(); });
}

void MySQLProxy::watch()
{
    std::unique_lock lock(m_mutex);
    while (m_running) {
        m_wake.wait_for(lock, 1s, [this] { return !m_running; });
        if (!m_running)
            break;
        if (refused()) {
            standAside();
        } else if (!m_listener) {
            engage();
        } else if (inodeOf(m_setting.defaultSocket) != m_ownInode) {
            // Somebody removed or replaced our socket: a restarted server, or another router giving it back.
            closeListener();
            m_ownInode = 0;
            engage();
        }
    }
}

void MySQLProxy::stop()
{
    std::thread watchdog;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_running)
            return;
        m_running = false;
        if (m_listener) {
            closeListener();
            if (ownsDefaultSocket())
                QFile::remove(m_setting.defaultSocket);
        }
        // ext4 hands a freed inode number straight to the next file, so a number we no longer hold could name the
        // real server's socket.
        m_ownInode = 0;
        giveBackLocalSocket(m_setting.defaultSocket, m_setting.localSocket);
        watchdog = std::move(m_watchdog);
    }
    m_wake.notify_all();
    if (watchdog.joinable())
        watchdog.join();
}

void MySQLProxy::waitForTermination()
{
    installTerminationHandlers();
    awaitTermination();
}

void MySQLProxy::stopOnTermination(std::function<void()> beforeExit)
{
    installTerminationHandlers();
    if (m_signalWatcher.joinable())
        return;
    m_signalWatcher = std::thread([this, beforeExit = std::move(beforeExit)] {
        awaitTermination();
        if (beforeExit)
            beforeExit();
        stop();
        if (auto* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(application, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    m_signalWatcher.detach();
}
