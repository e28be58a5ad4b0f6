#pragma once

#include "VintoraCore/Records/VintoraFolders.h"

#include <QString>

#include <memory>

// The one drive operation of this account at a time: offloads, restores, folder renames and eject preparations
// in the app, in vnta and in the menu-bar helper all take it, and none of them waits for it. It is an exclusive,
// non-blocking `flock` on ~/.config/vintora/drive-ops.lock. The lock belongs to the open file, not to the process,
// so a second take in the same process is refused like one from another program, and a program that dies gives
// it back. The file is empty and stays: only the lock on it means anything.
class DriveOperationLock {
public:
    // What the offload, the restore and the folder rename say when another drive operation holds the lock.
    static inline const QString busyMessage = QStringLiteral("An offload or restore operation is already in progress.");
    // What the rename preflight and the eject say in that case.
    static inline const QString refusedMessage =
        QStringLiteral("Another drive operation is running. Try again when it has finished.");

    static QString defaultPath() { return vintoraConfigFile(QStringLiteral("drive-ops.lock")); }

    // The lock, held; nothing when another holder has it or the file cannot be opened. Never waits.
    static std::unique_ptr<DriveOperationLock> take(const QString& file = defaultPath());
    // Whether the lock could be taken at this moment; a probe that leaves it free.
    static bool isFree(const QString& file = defaultPath());

    ~DriveOperationLock();
    DriveOperationLock(const DriveOperationLock&) = delete;
    DriveOperationLock& operator=(const DriveOperationLock&) = delete;

    bool isHeld() const { return m_descriptor >= 0; }
    // Gives the lock up at once; later calls do nothing.
    void release();

private:
    explicit DriveOperationLock(int descriptor)
        : m_descriptor(descriptor)
    {
    }

    int m_descriptor;
};
