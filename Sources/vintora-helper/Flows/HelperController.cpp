#include "vintora-helper/Flows/HelperController.h"

#include "VintoraCore/Support/Background.h"

#include <QFileInfo>

#include <algorithm>

HelperController::HelperController(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

void HelperController::log(const QString& line) const
{
    if (m_services.log)
        m_services.log(line);
}

void HelperController::launched()
{
    syncDrives();
    switchSites(AccountActivation::Trigger::login);
    syncDatabaseAccounts();
}

void HelperController::volumeMounted()
{
    setStatus(std::nullopt);
    syncDrives();
}

void HelperController::volumeUnmounted(const QString& volumePath)
{
    refreshIcon();
    finishRetriedEject(volumePath);
    discardDisconnected(volumePath);
}

void HelperController::sessionBecameActive()
{
    switchSites(AccountActivation::Trigger::sessionActive);
}

QCoro::Task<> HelperController::syncDrives()
{
    Running running(*this);
    struct Synced {
        QStringList discarded;
        QList<DriveServers::Crash> crashes;
    };
    const Synced synced = co_await background([engine = m_services.engine] {
        engine->reloadState();
        const auto discarded = engine->startDatabases(false);
        engine->pinMemoryAndLinkSites();
        return Synced{discarded, engine->crashedDatabases()};
    });
    refreshIcon();
    if (!synced.discarded.isEmpty())
        warnUncleanDisconnect(QStringLiteral("A drive"), synced.discarded);
    warnNewCrashes(synced.crashes);
}

QCoro::Task<> HelperController::discardDisconnected(QString volumePath)
{
    Running running(*this);
    const QStringList sites = co_await background([engine = m_services.engine, volumePath] {
        engine->reloadState();
        return engine->discardDisconnectedDatabases(volumePath);
    });
    refreshIcon();
    if (!sites.isEmpty())
        warnUncleanDisconnect(QFileInfo(volumePath).fileName(), sites);
}

QCoro::Task<> HelperController::switchSites(AccountActivation::Trigger trigger)
{
    Running running(*this);
    const auto outcome =
        co_await background([engine = m_services.engine, trigger] { return engine->activateSites(trigger); });
    if (outcome.kind != AccountActivation::Outcome::Kind::failed)
        co_return;
    setStatus(QStringLiteral("Your sites could not go live: ") + outcome.reason);
    refreshIcon();
}

QCoro::Task<> HelperController::syncDatabaseAccounts()
{
    Running running(*this);
    co_await background([engine = m_services.engine] { engine->syncDatabaseAccounts(); });
}

void HelperController::warnUncleanDisconnect(const QString& name, const QStringList& sites)
{
    setStatus(name + QStringLiteral(" was disconnected without ejecting."));
    m_services.dialogs->show(HelperAlerts::disconnectNotice(name, sites));
}

void HelperController::warnNewCrashes(const QList<DriveServers::Crash>& crashes)
{
    for (const DriveServers::Crash& crash : crashes) {
        if (!m_shownCrashes.contains(crash.report))
            warnCrash(crash);
    }
}

void HelperController::warnCrash(const DriveServers::Crash& crash)
{
    m_shownCrashes.insert(crash.report);
    m_services.dialogs->show(HelperAlerts::crashNotice(crash.sites, crash.report));
}

void HelperController::refreshIcon()
{
    m_services.engine->reloadState();
    const bool attention = StatusMenu::needsAttention(m_services.engine->drives());
    if (attention == m_attention)
        return;
    m_attention = attention;
    emit attentionChanged(attention);
}

QList<MenuRow> HelperController::menuRows()
{
    refreshIcon();
    DriveEngine& engine = *m_services.engine;
    return StatusMenu::rows({
        .drives = engine.drives(),
        .busyDrives = m_busyDrives,
        .recentLinks = engine.recentLinks(),
        .sites = engine.sites(),
        .routingRefusal = engine.routingRefusal(),
        .routingActive = engine.routingActive(),
        .status = m_status,
    });
}

void HelperController::startDatabases()
{
    setStatus(QStringLiteral("Starting databases…"));
    runStartDatabases();
}

QCoro::Task<> HelperController::runStartDatabases()
{
    Running running(*this);
    struct Started {
        QStringList discarded;
        QList<DriveServers::Crash> crashes;
        QList<DriveInfo> drives;
    };
    const Started started = co_await background([engine = m_services.engine] {
        engine->reloadState();
        const auto discarded = engine->startDatabases(true);
        return Started{discarded, engine->crashedDatabases(), engine->drives()};
    });
    // A start that failed for any other reason than a crash (a time-out, a missing server program, a folder that an
    // unfinished rename holds) leaves its drive stopped without a crash marker: that is no success either.
    const bool stopped = std::ranges::any_of(
        started.drives, [](const DriveInfo& drive) { return drive.connected && drive.databasesRunning == false; });
    if (!started.crashes.isEmpty())
        setStatus(QStringLiteral("A database server crashed again."));
    else
        setStatus(stopped ? QStringLiteral("Could not start every drive database.")
                          : QStringLiteral("Databases started."));
    refreshIcon();
    if (!started.discarded.isEmpty())
        warnUncleanDisconnect(QStringLiteral("A drive"), started.discarded);
    for (const DriveServers::Crash& crash : started.crashes)
        warnCrash(crash);
}
