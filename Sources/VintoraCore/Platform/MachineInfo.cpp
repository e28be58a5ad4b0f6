/*
 * Holds the parts of the machine facts that need no platform-specific source; the uptime builds on
 * the boot time that the platform supplies.
 */
#include "VintoraCore/Platform/MachineInfo.h"

#include <cmath>
#include <limits>

#include <sys/utsname.h>

QString MachineInfo::architecture()
{
    utsname system{};
    if (::uname(&system) != 0)
        return {};
    const auto machine = QString::fromUtf8(system.machine, qsizetype(::strnlen(system.machine, sizeof system.machine)));
    return machine == u"aarch64" ? QStringLiteral("arm64") : machine;
}

double MachineInfo::uptime()
{
    const auto booted = bootTime();
    if (!booted)
        return std::numeric_limits<double>::infinity();
    // Measured against the wall clock, so setting the clock shifts the result; 90500 ms gives
    // 90.5.
    return double(booted->msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
}

// The first "btime " line decides: "btime 1700000000" yields that second in UTC, while a malformed
// or non-positive number yields none.
std::optional<QDateTime> MachineInfo::bootTimeFromProcStat(const QByteArray& stat)
{
    for (const auto& line : stat.split('\n')) {
        if (!line.startsWith("btime "))
            continue;
        bool ok = false;
        const auto seconds = line.mid(6).trimmed().toLongLong(&ok);
        if (ok && seconds > 0)
            return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        return std::nullopt;
    }
    return std::nullopt;
}
