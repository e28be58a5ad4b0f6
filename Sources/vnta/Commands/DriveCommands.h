#pragma once

#include "VintoraCore/Drives/DriveFolderRename.h"
#include "VintoraCore/Drives/SafeEject.h"
#include "vnta/Command.h"

#include <QString>

#include <functional>
#include <optional>

// What `vnta eject` and `vnta rename-folder` drive: the safe eject and the drive-folder rename.
struct DriveControl {
    using Progress = std::function<void(const QString& text)>;

    std::function<EjectResult(const QString& volumePath, bool closeSessions, bool interruptDatabaseWork,
                              const Progress& progress)>
        eject;
    std::function<FolderRenamePlan(const QString& folder, const QString& newName)> preflight;
    std::function<void(const FolderRenamePlan& plan, bool closeSessions, const Progress& progress)> rename;
    std::function<void(FolderRenameJournal::Direction direction, const Progress& progress)> resume;
    // One line of the user's answer; nothing at the end of input.
    std::function<std::optional<QString>()> readLine;

    static DriveControl live();
};

namespace Commands {

int eject(const Invocation& invocation, const DriveControl& drives);
int renameFolder(const Invocation& invocation, const DriveControl& drives);

} // namespace Commands
