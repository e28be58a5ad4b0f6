/*
 * Reads the kernel's boot time and drops its microseconds; a failed query or a non-positive time
 * gives none.
 */
#include "VintoraCore/Platform/MachineInfo.h"

#include <sys/sysctl.h>
#include <sys/time.h>

std::optional<QDateTime> MachineInfo::bootTime()
{
    timeval booted{};
    size_t size = sizeof booted;
    if (sysctlbyname("kern.boottime", &booted, &size, nullptr, 0) != 0 || booted.tv_sec <= 0)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(booted.tv_sec, Qt::UTC);
}
