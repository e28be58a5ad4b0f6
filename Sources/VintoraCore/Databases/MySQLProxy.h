#pragma once

#include "VintoraCore/Records/OffloadRecord.h"

#include <QDateTime>
#include <QDir>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/types.h>

// The database router. Clients that a developer runs in a terminal connect to "/tmp/mysql.sock", the local server's
// socket; for a site served from a drive they would reach the wrong server. While it runs, the router moves the live
// local socket aside to ~/.config/vintora/run/local.sock, listens at the default path itself, and hands each client,
// by the working folder of the connecting process, to the drive server that serves that folder or else to the local
// server, copying bytes both ways until either side closes. Vintora's own commands talk to local.sock directly.
//
// It stands aside whenever two or more people have accounts on this Mac: it would connect every one of them as the
// account that runs it.
class MySQLProxy {
public:
    // Clients working in `prefix` or below it go to `socket`.
    struct Route {
        QString prefix;
        QString socket;
        bool operator==(const Route&) const = default;
    };

    struct Setting {
        QString defaultSocket = MySQLProxy::defaultSocket();
        QString localSocket = MySQLProxy::localSocket();
        QString offloadRecordsFile;
        // Where the drive servers' sockets lie.
        QString runDirectory;
        std::function<QStringList()> people;
        // The real user id of this process: the account whose clients are served, besides root.
        uid_t user = 0;
    };

    static MySQLProxy& shared();
    explicit MySQLProxy(Setting setting);
    // Stops routing and joins the router's own threads; connections being served go on until they close.
    ~MySQLProxy();
    MySQLProxy(const MySQLProxy&) = delete;
    MySQLProxy& operator=(const MySQLProxy&) = delete;

    // Engages and starts the watchdog that re-engages every second; a second call does nothing.
    void start();
    // Stops listening and gives the local server its default socket back, whichever process had moved it.
    void stop();
    // From now on SIGTERM, SIGINT and SIGHUP run `beforeExit`, stop routing and end the Qt event loop with status 0.
    void stopOnTermination(std::function<void()> beforeExit);
    // Blocks until SIGTERM, SIGINT or SIGHUP arrives, for a program that only routes.
    static void waitForTermination();
    bool isListening() const;

    // "Command-line database routing is off: ..." while two or more people have accounts here.
    static std::optional<QString> currentRefusal();
    static QString refusalMessage();
    // Some process, this one or another, routes now.
    static bool isActive();
    // For a router that crashed: gives a dead default socket back to the local server. True when something was
    // repaired.
    static bool restoreDefaultSocket();
    static QStringList status();

    // "/tmp/mysql.sock".
    static QString defaultSocket();
    static QString localSocket(const QString& home = QDir::homePath());
    // A socket file from before the last boot that nothing answers.
    static bool isLeftover(const QString& path, const std::optional<QDateTime>& bootTime);

    // The routes of the drive servers: for every external record with a server, its copy on the drive and the
    // folder it is restored to, both resolved, to that server's socket; in the records' order.
    static QList<Route> databaseRoutes(const QMap<QString, OffloadRecord>& records, const QString& runDirectory);
    // Longest prefix first; equal lengths keep their order.
    static QList<Route> sortedRoutes(QList<Route> routes);
    // The socket for a client working in `folder`: the first route whose prefix is the folder or holds it, else
    // `local`.
    static QString route(const std::optional<QString>& folder, const QList<Route>& routes, const QString& local);

private:
    class Router;
    struct Listener;

    bool refused();
    void engage();
    void standAside();
    void closeListener();
    void listen();
    void watch();
    static void giveBackLocalSocket(const QString& defaultPath, const QString& localPath);
    bool ownsDefaultSocket() const;

    const Setting m_setting;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<std::pair<std::optional<QString>, QDateTime>> m_refusalReading;
    bool m_running = false;
    std::unique_ptr<Listener> m_listener;
    ino_t m_ownInode = 0;
    std::thread m_watchdog;
    std::thread m_signalWatcher;
    std::shared_ptr<Router> m_router;
};
