#pragma once

#include "VintoraCore/Support/Clock.h"
#include "VintoraCore/Support/CommandRunning.h"

#include <QString>

#include <chrono>
#include <optional>

// The disk under a volume, and its eject once the user's retried unmount has taken its volumes off: the menu-bar
// helper's end of an unmount that the guard first refused. Neither takes the drive-operation lock, and neither
// throws: every outcome is in the result.
namespace WholeDisk {

struct EjectOutcome {
    bool ejected = false;
    // A short lower-case text for the caller's log or message.
    QString detail;

    bool operator==(const EjectOutcome&) const = default;
};

// "disk4" and the like: the only form ever placed unquoted into a command line.
bool isDiskName(const QString& text);

// The whole disk of the volume mounted at `volumePath`, from `diskutil info -plist`; nothing when it cannot tell.
std::optional<QString> ofVolume(const QString& volumePath, CommandRunning& runner);
std::optional<QString> parentWholeDisk(const QString& diskutilInfo);

// Ejects `disk`, tried up to five times `pause` apart, unless a volume of it is mounted (again), and waits, up to
// thirty checks `pause` apart, until `diskutil list` no longer shows a slice of it.
EjectOutcome ejectUnmounted(const QString& disk, CommandRunning& runner, std::chrono::nanoseconds pause,
                            Clock& clock = Clock::system());

// Whether the output of /sbin/mount shows the disk itself or one of its slices mounted.
bool hasMountedVolume(const QString& disk, const QString& mountOutput);

} // namespace WholeDisk
