#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/ThreadHandOff.h"
#include "vintora-helper/Flows/HelperController.h"

// The eject of a drive from the menu: the engine's safe eject, asking once before database work is cut off and
// once before shell sessions on the drive are closed.

void HelperController::eject(const QString& volumePath)
{
    if (m_busyDrives.contains(volumePath))
        return;
    m_busyDrives.insert(volumePath);
    setStatus(std::nullopt);
    runEject(volumePath);
}

QCoro::Task<> HelperController::runEject(QString volumePath)
{
    Running running(*this);
    // The engine's sentences reach the notice line in the order it reports them; one that arrives after the eject
    // ended never replaces its result.
    const DriveEngine::Progress progress = [this, volumePath](const QString& sentence) {
        QMetaObject::invokeMethod(this, HandedOver([this, volumePath, sentence] {
                                      if (m_busyDrives.contains(volumePath))
                                          setStatus(sentence);
                                  }),
                                  Qt::QueuedConnection);
    };
    const auto attempt = [engine = m_services.engine, volumePath, progress](bool closeSessions, bool interrupt) {
        return background([=] { return engine->eject(volumePath, closeSessions, interrupt, progress); });
    };

    const EjectResult first = co_await attempt(false, false);
    if (first.ejected)
        co_return finishEject(volumePath, first);
    EjectResult result = first;
    if (!first.databaseWork.isEmpty()) {
        const int answer = co_await m_services.dialogs->ask(HelperAlerts::interruptQuestion(
            first.databaseWork, QStringLiteral("Stop and Eject"), QStringLiteral("eject again")));
        if (!HelperAlerts::interrupts(answer)) {
            m_busyDrives.remove(volumePath);
            refreshIcon();
            setStatus(QStringLiteral("Eject cancelled: database work in progress."));
            co_return;
        }
        result = co_await attempt(false, true);
        if (result.ejected)
            co_return finishEject(volumePath, result);
    }
    if (result.closableSessions.isEmpty())
        co_return finishEject(volumePath, result);
    if (!HelperAlerts::closes(co_await m_services.dialogs->ask(HelperAlerts::closeQuestion(result))))
        co_return finishEject(volumePath, result);
    finishEject(volumePath, co_await attempt(true, !first.databaseWork.isEmpty()));
}

void HelperController::finishEject(const QString& volumePath, const EjectResult& result)
{
    m_busyDrives.remove(volumePath);
    refreshIcon();
    setStatus(result.message);
    m_services.dialogs->show(HelperAlerts::notice(
        result.ejected ? QStringLiteral("Drive ejected") : QStringLiteral("Could not eject"), result.message));
}
