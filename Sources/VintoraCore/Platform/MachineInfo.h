#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// Facts about the machine, read afresh at every call. Nothing here throws.
struct MachineInfo {
    // The processor architecture as a Mac names it: "arm64" for Apple silicon, "x86_64" for Intel. It is the machine
    // field of the kernel's `uname` record, so whatever sets `uname -m` for the system sets it here. Linux's own name
    // for 64-bit ARM, "aarch64", reads as "arm64". Empty when the kernel does not say.
    static QString architecture();

    // When the machine booted, to the second.
    static std::optional<QDateTime> bootTime();

    // Seconds from `bootTime()` to now; infinite when the boot time is unknown, which reads as a machine that booted
    // long ago.
    static double uptime();

    // The boot time that the "btime" line of Linux's /proc/stat gives, which follows the clocks of a time namespace.
    static std::optional<QDateTime> bootTimeFromProcStat(const QByteArray& stat);
};
