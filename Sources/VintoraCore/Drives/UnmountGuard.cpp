#include "VintoraCore/Drives/UnmountGuard.h"

#include <QSet>

bool UnmountGuard::isRetryUnmount(const std::optional<QDateTime>& lastRefusal, const QDateTime& unmountedAt)
{
    return lastRefusal && double(lastRefusal->msecsTo(unmountedAt)) / 1000 <= retryWindow;
}

bool UnmountGuard::shouldRefuse(const QString& volumePath, bool shuttingDown, const QString& stateFile,
                                const RunningCheck& isRunning)
{
    if (shuttingDown)
        return false;
    // A missing or damaged records file reads as nothing: the guard only ever delays an unmount.
    const auto records = OffloadRecords::read(stateFile);
    if (!records)
        return false;
    return !protectedServers(volumePath, records->values(), isRunning).isEmpty();
}

QStringList UnmountGuard::protectedServers(const QString& volumePath, const QList<OffloadRecord>& records,
                                           const RunningCheck& isRunning)
{
    const QString prefix = volumePath.endsWith(u'/') ? volumePath : volumePath + u'/';
    QSet<QString> ids;
    for (const OffloadRecord& record : records) {
        if (record.mode != OffloadMode::external || !record.dbInstance)
            continue;
        if ((record.serverDataDir() + u'/').startsWith(prefix))
            ids.insert(*record.dbInstance);
    }
    QStringList running;
    for (const QString& id : ids) {
        if (isRunning(id))
            running << id;
    }
    running.sort();
    return running;
}
