#pragma once

#include "Kit/FileLocks.h"
#include "VintoraCore/Records/SitesLock.h"
#include "VintoraCore/Sites/SiteRoad.h"
#include "VintoraCore/Support/Error.h"

#include <QList>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// The vhosts file as a list that reads back what was saved, and that another program may change too; the next saves
// fail while `failures` is above zero.
class StoredSites : public SiteFiles {
public:
    QList<Domain> read() override
    {
        waitWhile(readsHeld);
        std::lock_guard lock(m_mutex);
        noteLock();
        return unreadableBecause ? QList<Domain>() : onDisk;
    }
    std::optional<QString> unreadable() override
    {
        std::lock_guard lock(m_mutex);
        return unreadableBecause;
    }
    void save(const QList<Domain>& domains, const SaveOptions& options) override
    {
        maxRunning = std::max(maxRunning.load(), ++running);
        const auto ending = qScopeGuard([this] { --running; });
        waitWhile(savesHeld);
        std::lock_guard lock(m_mutex);
        ++saves;
        noteLock();
        if (eachSave)
            eachSave(domains, options);
        if (failures > 0) {
            --failures;
            if (failuresWrite)
                onDisk = domains;
            std::rethrow_exception(refusal);
        }
        onDisk = domains;
        if (afterSave)
            std::exchange(afterSave, {})(onDisk);
        if (syncFailure)
            reportFrom(std::exchange(syncFailure, nullptr), options);
        if (certificateFailure)
            options.certificateWarning(*std::exchange(certificateFailure, std::nullopt));
    }
    std::unique_ptr<SitesLock> lock() override
    {
        return lockFile.isEmpty() ? nullptr : std::make_unique<SitesLock>(lockFile);
    }

    QList<Domain> onDisk;
    // While set, the file is there but does not read, and `read` gives no sites, as the live list does.
    std::optional<QString> unreadableBecause;
    int failures = 0;
    int saves = 0;
    std::exception_ptr refusal = std::make_exception_ptr(Error(QStringLiteral("Apache refused the new list.")));
    // The failing saves write the list first, as one whose restart failed does.
    bool failuresWrite = false;
    // Reported after the next write, as the core reports a pool it could not update or a list that is not live.
    std::exception_ptr syncFailure;
    std::optional<QString> certificateFailure;
    // Called at each save with what it was given, before the save fails or is stored; what it throws fails the save.
    std::function<void(const QList<Domain>& domains, const SaveOptions& options)> eachSave;
    // Another program's change, made once right after the next save.
    std::function<void(QList<Domain>&)> afterSave;
    // How many saves ran at once, at the most.
    std::atomic<int> maxRunning = 0;
    // With a lock file, whether it was held at each read and save.
    QString lockFile;
    QList<bool> lockedWhile;
    // While set, each read or each save waits, as on a slow disk: a read as the checks before a save make it.
    std::atomic<bool> readsHeld = false;
    std::atomic<bool> savesHeld = false;

private:
    static void waitWhile(const std::atomic<bool>& held)
    {
        while (held)
            QThread::yieldCurrentThread();
    }

    // The core hands a sync failure over from the handler that caught it.
    static void reportFrom(const std::exception_ptr& failure, const SaveOptions& options)
    {
        try {
            std::rethrow_exception(failure);
        } catch (const Error& error) {
            options.syncWarning(error);
        }
    }

    void noteLock()
    {
        if (!lockFile.isEmpty())
            lockedWhile.append(lockedElsewhere(lockFile));
    }

    std::atomic<int> running = 0;
    std::mutex m_mutex;
};
