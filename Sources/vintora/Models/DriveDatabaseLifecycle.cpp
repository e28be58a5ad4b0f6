#include "vintora/Models/DriveDatabaseLifecycle.h"

#include "VintoraCore/Offload/DriveServers.h"
#include "VintoraCore/Offload/OffloadEngine.h"
#include "VintoraCore/Platform/RunningApplications.h"
#include "VintoraCore/Platform/Volumes.h"
#include "VintoraCore/Support/Background.h"
#include "vintora/Controls/Dialogs.h"

#include <QFileInfo>
#include <QPointer>

namespace {

QCoro::Task<> syncDrives(QPointer<DriveDatabaseLifecycle> owner, DriveDatabaseLifecycle::Services services)
{
    const QStringList cleaned = co_await background([services] {
        const QStringList stale = services.startAll();
        services.pinMemory();
        services.syncLinks();
        return stale;
    });
    if (owner && !cleaned.isEmpty())
        services.warn(DriveDatabaseLifecycle::warningTitle(QStringLiteral("A drive")),
                      DriveServers::disconnectWarning(cleaned));
}

QCoro::Task<> discard(QPointer<DriveDatabaseLifecycle> owner, DriveDatabaseLifecycle::Services services, QString volume)
{
    const QStringList sites = co_await background([services, volume] { return services.discardOnVolume(volume); });
    if (owner && !sites.isEmpty())
        services.warn(DriveDatabaseLifecycle::warningTitle(QFileInfo(volume).fileName()),
                      DriveServers::disconnectWarning(sites));
}

} // namespace

DriveDatabaseLifecycle::Services DriveDatabaseLifecycle::Services::live(Dialogs& dialogs)
{
    return {
        .helperRunning = [] { return !runningApplications(QStringLiteral("dev.ardentine.vintora.helper")).isEmpty(); },
        .startAll = [] { return OffloadEngine::shared().servers().startAll(false); },
        .pinMemory = [] { OffloadEngine::shared().pinClaudeMemory({.force = false, .includingHeld = false}); },
        .syncLinks = [] { OffloadEngine::shared().syncSiteLinks(false, false); },
        .stopOnVolume = [](const QString& volume) { OffloadEngine::shared().servers().stopAll(volume); },
        .discardOnVolume =
            [](const QString& volume) { return OffloadEngine::shared().servers().discardDisconnected(volume); },
        .warn = [&dialogs](const QString& title,
                           const QString& message) { dialogs.ask({.title = title, .message = message}); }};
}

DriveDatabaseLifecycle::DriveDatabaseLifecycle(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

QString DriveDatabaseLifecycle::warningTitle(const QString& volumeName)
{
    return volumeName + QStringLiteral(" was disconnected without ejecting");
}

void DriveDatabaseLifecycle::start(VolumeWatcher* watcher)
{
    if (m_started)
        return;
    m_started = true;
    sync();
    if (!watcher)
        return;
    connect(watcher, &VolumeWatcher::didMount, this, &DriveDatabaseLifecycle::volumeMounted);
    connect(watcher, &VolumeWatcher::willUnmount, this, &DriveDatabaseLifecycle::volumeWillUnmount);
    connect(watcher, &VolumeWatcher::didUnmount, this, &DriveDatabaseLifecycle::volumeUnmounted);
}

void DriveDatabaseLifecycle::sync()
{
    syncDrives(this, m_services);
}

void DriveDatabaseLifecycle::volumeMounted(const QString&)
{
    if (!m_services.helperRunning())
        sync();
}

void DriveDatabaseLifecycle::volumeWillUnmount(const QString& volume)
{
    if (m_services.helperRunning())
        return;
    const auto stop = m_services.stopOnVolume;
    [](std::function<void(const QString&)> work, QString path) -> QCoro::Task<> {
        co_await background([work, path] { work(path); });
    }(stop, volume);
}

void DriveDatabaseLifecycle::volumeUnmounted(const QString& volume)
{
    if (!m_services.helperRunning())
        discard(this, m_services, volume);
}
