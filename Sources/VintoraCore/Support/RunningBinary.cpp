#include "VintoraCore/Support/RunningBinary.h"

#include "VintoraCore/Platform/ProcessTable.h"

#include <QFileInfo>

#include <algorithm>

std::optional<QDateTime> RunningBinary::startDate(pid_t pid)
{
    return processStartTime(pid);
}

bool RunningBinary::isOutdated(pid_t pid, const QString& executable)
{
    const std::optional<QDateTime> started = startDate(pid);
    if (!started)
        return false;
    const QFileInfo file(QFileInfo(executable).canonicalFilePath());
    if (!file.exists())
        return false;
    // A new owner or mode is a change of the file too: an update may replace it by one of another status only.
    const QDateTime written = std::max(file.lastModified(), file.metadataChangeTime());
    return started->msecsTo(written) > 1000;
}
