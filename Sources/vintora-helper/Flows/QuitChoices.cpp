#include "VintoraCore/Support/Background.h"
#include "vintora-helper/Flows/HelperController.h"

#include <algorithm>

// Quitting while drive databases run: stop them first, leave them running without a guard, or stay.

void HelperController::quit()
{
    if (m_quitting)
        return;
    m_services.engine->reloadState();
    const QStringList sites = m_services.engine->runningDatabaseSites();
    if (sites.isEmpty())
        return m_services.terminate();
    m_quitting = true;
    runQuit(sites);
}

QCoro::Task<> HelperController::runQuit(QStringList sites)
{
    Running running(*this);
    const QuitChoice choice =
        HelperAlerts::quitChoice(co_await m_services.dialogs->ask(HelperAlerts::quitQuestion(sites)));
    log(QStringLiteral("quit: choice ") + nameOf(choice));
    switch (choice) {
    case QuitChoice::stopDatabases:
        co_await stopDatabasesAndQuit();
        break;
    case QuitChoice::keepRunning:
        m_services.terminate();
        break;
    case QuitChoice::dontQuit:
        m_quitting = false;
        break;
    }
}

QCoro::Task<> HelperController::stopDatabasesAndQuit()
{
    setStatus(QStringLiteral("Stopping drive databases…"));
    DriveEngine* engine = m_services.engine;
    const QStringList work = co_await background([engine] { return engine->settledDatabaseWork(QStringLiteral("/")); });
    if (!work.isEmpty()) {
        const int answer = co_await m_services.dialogs->ask(
            HelperAlerts::interruptQuestion(work, QStringLiteral("Stop and Quit"), QStringLiteral("quit again")));
        if (!HelperAlerts::interrupts(answer)) {
            m_quitting = false;
            setStatus(QStringLiteral("Quit cancelled: database work in progress."));
            co_return;
        }
    }
    struct Stopped {
        QStringList forced;
        QStringList still;
    };
    const Stopped stopped = co_await background([engine] {
        QStringList forced;
        for (const DriveServers::Stopped& server : engine->stopAllDatabases()) {
            if (server.outcome == DriveServerControl::StopOutcome::forced)
                forced += server.sites;
        }
        forced.sort();
        return Stopped{forced, engine->runningDatabaseSites()};
    });
    log(QStringLiteral("quit: databases stopped, forced=") + stopped.forced.join(QStringLiteral(", "))
        + QStringLiteral(" still running=") + stopped.still.join(QStringLiteral(", ")));
    if (!stopped.still.isEmpty()) {
        m_quitting = false;
        refreshIcon();
        setStatus(QStringLiteral("Could not stop every drive database."));
        m_services.dialogs->show(HelperAlerts::notice(QStringLiteral("Could not stop every database"),
                                                      QStringLiteral("Still running: ")
                                                          + stopped.still.join(QStringLiteral(", "))
                                                          + QStringLiteral(". The drive helper stays open.")));
        co_return;
    }
    if (!stopped.forced.isEmpty())
        co_await m_services.dialogs->ask(HelperAlerts::forcedNotice(stopped.forced));
    m_services.terminate();
}
