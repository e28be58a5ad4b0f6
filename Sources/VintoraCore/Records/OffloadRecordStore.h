#pragma once

#include "VintoraCore/Records/OffloadRecord.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <mutex>

// The offload records as this process knows them. An offload, restore or rename in this process holds newer records
// in memory than the file, and says so with `setProcessing` while it runs; otherwise the save reads the file again
// before it renders, since another program may have offloaded a site meanwhile. Safe from any thread.
class OffloadRecordStore : public QObject {
    Q_OBJECT

public:
    static OffloadRecordStore& shared();

    QMap<QString, OffloadRecord> records() const;
    void setRecords(const QMap<QString, OffloadRecord>& records);

    bool isProcessing() const;
    void setProcessing(bool processing);

    // Takes the records of `file` unless this process is working on them. A file that is missing, unreadable or
    // does not decode leaves the records as they were.
    void refresh(const QString& file = OffloadRecords::defaultPath());

signals:
    void changed();

private:
    mutable std::mutex m_mutex;
    QMap<QString, OffloadRecord> m_records;
    bool m_processing = false;
};
