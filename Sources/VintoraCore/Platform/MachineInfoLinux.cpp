#include "VintoraCore/Platform/MachineInfo.h"

#include <QFile>

std::optional<QDateTime> MachineInfo::bootTime()
{
    QFile stat(QStringLiteral("/proc/stat"));
    // /proc files report a size of 0, so they are read to their end rather than by size.
    if (!stat.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    return bootTimeFromProcStat(stat.readAll());
}
