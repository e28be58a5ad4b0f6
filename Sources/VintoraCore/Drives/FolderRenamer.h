#pragma once

#include "VintoraCore/Records/FolderRenameJournal.h"

#include <QString>

#include <functional>

// One direction of travel of a renamed folder: the rename itself, or its rollback with the two swapped.
struct FolderMove {
    QString source;
    QString target;

    bool operator==(const FolderMove&) const = default;
    FolderMove reversed() const { return {target, source}; }
};

// Everything a folder rename does to the system, step by step. Each step works from where the folder is now, so
// that running it again, or running the reversed move after a partial run, brings things into line without harm.
class FolderRenameSystem {
public:
    virtual ~FolderRenameSystem() = default;

    // Whether anything, a dangling link included, is at `path`; a final link is not followed.
    virtual bool exists(const QString& path) = 0;
    // Never fails.
    virtual void saveMemory() = 0;
    virtual void stopDatabase(const FolderMove& move) = 0;
    virtual void releaseWebServers(const FolderMove& move) = 0;
    virtual void removeSiteLinks(const FolderMove& move) = 0;
    virtual void moveFolder(const FolderMove& move) = 0;
    virtual void rewriteReferences(const FolderMove& move) = 0;
    virtual void repointVhosts(const FolderMove& move) = 0;
    virtual void startDatabase(const FolderMove& move) = 0;
    virtual void linkAndVerify(const FolderMove& move) = 0;
};

// Moves a drive folder and everything that refers to it, under the journal, so that a rename stopped at any point,
// by a failure, a quit or a pulled cable, can be finished or rolled back. Every failure is thrown as `Error`; a
// failed step rolls the rename back, and a failed rollback leaves the journal for `resume`. The caller holds the
// drive-operation lock throughout.
class FolderRenamer {
public:
    using Progress = std::function<void(const QString& text)>;

    FolderRenamer(FolderRenameSystem& system, FolderRenameJournalStore journal)
        : m_system(system)
        , m_journal(std::move(journal))
    {
    }

    void start(const QString& from, const QString& to, const Progress& progress);
    // `forward` finishes the unfinished rename, `back` rolls it back, whichever way the journal last went.
    void resume(FolderRenameJournal::Direction direction, const Progress& progress);

private:
    void run(const FolderMove& move, const Progress& progress);
    void requireExactlyOne(const FolderMove& move);
    void startDatabaseWhereTheFolderIs(const QString& from, const QString& to);
    [[noreturn]] void failRollback(const QString& from, const QString& to, const QString& cause,
                                   const QString& rollbackError);

    FolderRenameSystem& m_system;
    FolderRenameJournalStore m_journal;
};
