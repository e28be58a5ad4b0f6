#pragma once

#include "VintoraCore/Records/OffloadRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Keeps a drive mounted while a drive database server runs with its data on it: the menu-bar helper asks it about
// every unmount and refuses those it names, then prepares the drive and lets the user's retry through. It reads the
// records file at every call, so it sees offloads and restores made by any program as soon as they are saved, and
// runs no command, so that it answers while the system waits. Every failure means "let the unmount go".
namespace UnmountGuard {

inline const QString refusalMessage =
    QStringLiteral("Vintora is stopping this drive's databases first. Try again in a few seconds; do not force eject.");
inline constexpr double retryWindow = 5;

using RunningCheck = std::function<bool(const QString& id)>;

// Whether an unmount at `unmountedAt` is the user's retry of the one refused at `lastRefusal`.
bool isRetryUnmount(const std::optional<QDateTime>& lastRefusal, const QDateTime& unmountedAt);

bool shouldRefuse(const QString& volumePath, bool shuttingDown, const QString& stateFile,
                  const RunningCheck& isRunning);

// The ids of the running servers whose data lies on the volume, each once, in ascending order.
QStringList protectedServers(const QString& volumePath, const QList<OffloadRecord>& records,
                             const RunningCheck& isRunning);

} // namespace UnmountGuard
