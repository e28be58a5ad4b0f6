#include "VintoraCore/Drives/DriveFolderRename.h"
#include "VintoraCore/Drives/EngineDrives.h"
#include "VintoraCore/Drives/SafeEject.h"
#include "vnta/Commands/Commands.h"
#include "vnta/Commands/DriveCommands.h"

#include <QTextStream>

#include <cstdio>

DriveControl DriveControl::live()
{
    return {
        .eject = [](const QString& volume, bool close, bool interrupt,
                    const Progress& progress) { return SafeEject::shared().eject(volume, close, interrupt, progress); },
        .preflight = [](const QString& folder,
                        const QString& name) { return engineFolderRename().preflight(folder, name); },
        .rename = [](const FolderRenamePlan& plan, bool closeSessions,
                     const Progress& progress) { engineFolderRename().rename(plan, closeSessions, progress); },
        .resume = [](FolderRenameJournal::Direction direction,
                     const Progress& progress) { engineFolderRename().resume(direction, progress); },
        .readLine = []() -> std::optional<QString> {
            std::fflush(stdout);
            QTextStream input(stdin);
            QString line;
            if (!input.readLineInto(&line))
                return std::nullopt;
            return line;
        },
    };
}

namespace Commands {

int eject(const Invocation& invocation)
{
    return eject(invocation, DriveControl::live());
}

int renameFolder(const Invocation& invocation)
{
    return renameFolder(invocation, DriveControl::live());
}

} // namespace Commands
