#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include <sys/types.h>

// Whether a running program is older than its file on disk: after an update of the app, the menu-bar helper that
// still runs the old code restarts itself.
namespace RunningBinary {

std::optional<QDateTime> startDate(pid_t pid);

// The file behind `executable`, its links resolved, was written (its content or its status changed) more than one
// second after `pid` started. False whenever that cannot be told.
bool isOutdated(pid_t pid, const QString& executable);

} // namespace RunningBinary
