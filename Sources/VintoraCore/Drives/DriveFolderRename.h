#pragma once

#include "VintoraCore/Drives/DriveHolder.h"
#include "VintoraCore/Drives/FolderRenameSystem.h"
#include "VintoraCore/Offload/OffloadManager.h"
#include "VintoraCore/Records/DriveOperationLock.h"

#include <QString>
#include <QStringList>

#include <functional>

#include <sys/types.h>

// What a drive-folder rename will do, as the user confirms it.
struct FolderRenamePlan {
    static inline const QString downtimeWarning = QStringLiteral("These sites are down until the rename finishes.");

    QString from;
    QString to;
    // The sites offloaded into the folder, sorted.
    QStringList sites;
    // "zsh (4211)", as `lsof` listed them.
    QStringList holders;
    QStringList closableHolders;

    bool operator==(const FolderRenamePlan&) const = default;
};

// Renaming a drive folder that directly holds offload folders, with everything that points into it: a preflight
// that checks and plans and changes nothing, the rename itself, and the finish or rollback of one that stopped
// half-way. The rename and the resume are the one drive operation of the account while they run.
class DriveFolderRename {
public:
    using Progress = std::function<void(const QString& text)>;

    struct Setting {
        SystemFolderRenameSystem::Setting system;
        // Holds the processing slot, the task and the progress while a rename runs; its store is `system.records` and
        // its records file `system.recordsFile`.
        OffloadManager* manager = nullptr;
        FolderRenameJournalStore journal = FolderRenameJournalStore();
        QString lockFile = DriveOperationLock::defaultPath();
        CommandRunning* runner = nullptr;
        Clock* clock = &Clock::system();
        std::function<bool(const QList<Domain>& sites)> usesNginx;
        std::function<bool()> nginxInstalled;
        QString currentUser;
        pid_t ownPid = 0;
        std::function<void(pid_t pid, int signal)> signal;
    };

    explicit DriveFolderRename(Setting setting)
        : m_setting(std::move(setting))
    {
    }

    FolderRenameJournalStore::State pending() const { return m_setting.journal.state(); }

    // Throws `FolderRenameError::refused` with the reason it cannot go ahead.
    FolderRenamePlan preflight(const QString& folder, const QString& newName);
    // Throws `OffloadError::alreadyProcessing` when another drive operation runs, the refusals of the preflight when
    // something changed since, and what the renamer throws. Each text of `progress` is also the manager's progress.
    void rename(const FolderRenamePlan& plan, bool closeSessions, const Progress& progress);
    void resume(FolderRenameJournal::Direction direction, const Progress& progress);

private:
    // Runs `body` as the one drive operation, shown as the task "Renaming" of the last component of `folder`.
    void holdingDriveOperations(const QString& folder, const std::function<void()>& body);
    void refuseDatabaseWork(const QString& folder);
    void refuseUnready(const QString& folder);
    QList<DriveHolder> folderHolders(const QString& folder);
    Progress reporting(const Progress& progress) const;
    void runRenamer(const std::function<void(FolderRenamer&, const Progress&)>& work, const Progress& progress);

    Setting m_setting;
};
