#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class Dialogs;
class VolumeWatcher;

// The app's own care of the drive database servers while the menu-bar helper is not running: one sync of every
// drive at launch, whether or not the helper runs, then a sync when a drive is mounted, a clean stop before it is
// unmounted, and a clean-up, with a warning, when it was pulled while its servers ran. Each notice asks again
// whether the helper runs, so starting or quitting it takes effect at the next one.
class DriveDatabaseLifecycle : public QObject {
    Q_OBJECT

public:
    // Everything here but `helperRunning` and `warn` blocks, and runs off the interface thread.
    struct Services {
        std::function<bool()> helperRunning;
        // Starts the servers of connected drives; the sites whose stale server was cleaned up first.
        std::function<QStringList()> startAll;
        // Keeps the agents' memory and the links from the original folders pointing at the drive copies.
        std::function<void()> pinMemory;
        std::function<void()> syncLinks;
        std::function<void(const QString& volume)> stopOnVolume;
        // The sites whose server still ran on a volume that is gone, now cleaned up.
        std::function<QStringList(const QString& volume)> discardOnVolume;
        // A warning alert, shown once no other dialog is up.
        std::function<void(const QString& title, const QString& message)> warn;

        // The offload engine's drive servers; the helper by its bundle identifier; warnings through `dialogs`.
        static Services live(Dialogs& dialogs);
    };

    explicit DriveDatabaseLifecycle(Services services, QObject* parent = nullptr);

    // Once per process: the launch sync, and from then on the volume notices of `watcher`.
    void start(VolumeWatcher* watcher);
    void volumeMounted(const QString& volume);
    void volumeWillUnmount(const QString& volume);
    void volumeUnmounted(const QString& volume);

    static QString warningTitle(const QString& volumeName);

private:
    void sync();

    Services m_services;
    bool m_started = false;
};
