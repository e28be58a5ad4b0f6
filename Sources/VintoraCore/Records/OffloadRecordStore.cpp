#include "VintoraCore/Records/OffloadRecordStore.h"

#include <QFileInfo>

OffloadRecordStore& OffloadRecordStore::shared()
{
    static OffloadRecordStore store;
    return store;
}

QMap<QString, OffloadRecord> OffloadRecordStore::records() const
{
    std::lock_guard lock(m_mutex);
    return m_records;
}

void OffloadRecordStore::setRecords(const QMap<QString, OffloadRecord>& records)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_records == records)
            return;
        m_records = records;
    }
    emit changed();
}

bool OffloadRecordStore::isProcessing() const
{
    std::lock_guard lock(m_mutex);
    return m_processing;
}

void OffloadRecordStore::setProcessing(bool processing)
{
    std::lock_guard lock(m_mutex);
    m_processing = processing;
}

void OffloadRecordStore::refresh(const QString& file)
{
    if (isProcessing() || !QFileInfo::exists(file))
        return;
    if (const auto records = OffloadRecords::read(file))
        setRecords(*records);
}
