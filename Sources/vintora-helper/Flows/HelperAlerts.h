#pragma once

#include "VintoraCore/Drives/SafeEject.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

// One alert of the helper: its texts, its buttons in the order shown and the name under which the log records it.
struct HelperAlert {
    QString name;
    QString title;
    // Plain text: it holds site names, paths and the engine's messages.
    QString message;
    QStringList buttons{QStringLiteral("OK")};
    // What Escape, or closing the alert, counts as: always the safe answer.
    int escapeIndex = 0;
    bool warning = false;
    // Bring the helper to the front first.
    bool activate = true;

    bool operator==(const HelperAlert&) const = default;
};

// How the helper's flows ask, without knowing a widget. Alerts are shown one at a time, in the order asked.
class HelperDialogs {
public:
    virtual ~HelperDialogs() = default;
    // The index of the button chosen, once the alert is closed.
    virtual QCoro::Task<int> ask(HelperAlert alert) = 0;
    // Queues a notice and returns at once.
    virtual void show(HelperAlert alert) = 0;
};

enum class QuitChoice { stopDatabases, keepRunning, dontQuit };

QString nameOf(QuitChoice choice);

// The alerts of the helper.
namespace HelperAlerts {

HelperAlert notice(const QString& title, const QString& message);
HelperAlert quitQuestion(const QStringList& sites);
QuitChoice quitChoice(int answer);
HelperAlert interruptQuestion(const QStringList& work, const QString& stopTitle, const QString& retry);
// Only the stop button interrupts.
inline bool interrupts(int answer)
{
    return answer == 1;
}
HelperAlert closeQuestion(const EjectResult& result);
inline bool closes(int answer)
{
    return answer == 0;
}
HelperAlert forcedNotice(const QStringList& sites);
HelperAlert crashNotice(const QStringList& sites, const QString& report);
HelperAlert disconnectNotice(const QString& name, const QStringList& sites);

} // namespace HelperAlerts
