#include "VintoraCore/Drives/FolderRenamer.h"

#include <exception>

using Direction = FolderRenameJournal::Direction;

void FolderRenamer::requireExactlyOne(const FolderMove& move)
{
    if (m_system.exists(move.source) == m_system.exists(move.target))
        throw FolderRenameError::ambiguous(move.source, move.target);
}

void FolderRenamer::run(const FolderMove& move, const Progress& progress)
{
    requireExactlyOne(move);
    const bool alreadyMoved = !m_system.exists(move.source);

    progress(QStringLiteral("Saving Claude memory…"));
    m_system.saveMemory();
    progress(QStringLiteral("Stopping the drive database…"));
    m_system.stopDatabase(move);
    progress(QStringLiteral("Asking Apache to release the folder…"));
    if (alreadyMoved) {
        // Nothing is left to move, so a web server that keeps the folder open cannot spoil the rest; an Apache
        // without a graceful restart would otherwise block the finish and the rollback for good.
        ignoringFailure("the folder has moved already", [&] { m_system.releaseWebServers(move); });
    } else {
        m_system.releaseWebServers(move);
    }
    m_system.removeSiteLinks(move);

    requireExactlyOne(move);
    if (m_system.exists(move.source)) {
        progress(QStringLiteral("Renaming the folder…"));
        m_system.moveFolder(move);
    }
    progress(QStringLiteral("Updating offload records…"));
    m_system.rewriteReferences(move);
    progress(QStringLiteral("Updating vhosts…"));
    m_system.repointVhosts(move);
    progress(QStringLiteral("Starting the drive database…"));
    m_system.startDatabase(move);
    progress(QStringLiteral("Checking the sites…"));
    m_system.linkAndVerify(move);
}

void FolderRenamer::start(const QString& from, const QString& to, const Progress& progress)
{
    const FolderMove forward{from, to};
    requireExactlyOne(forward);
    m_journal.write({from, to, Direction::forward});

    QString cause;
    try {
        run(forward, progress);
    } catch (const FolderRenameError& failure) {
        if (failure.kind() == FolderRenameError::Kind::ambiguous)
            throw;
        cause = failure.message();
    } catch (const std::exception& failure) {
        cause = messageOf(failure);
    }
    if (cause.isNull()) {
        m_journal.remove();
        return;
    }

    try {
        m_journal.write({from, to, Direction::back});
    } catch (const std::exception& failure) {
        failRollback(from, to, cause, messageOf(failure));
    }
    progress(QStringLiteral("Rolling back…"));
    try {
        run(forward.reversed(), progress);
    } catch (const std::exception& failure) {
        failRollback(from, to, cause, messageOf(failure));
    }
    try {
        m_journal.remove();
    } catch (const std::exception& failure) {
        failRollback(from, to, cause, messageOf(failure));
    }
    throw FolderRenameError::rolledBack(cause);
}

void FolderRenamer::failRollback(const QString& from, const QString& to, const QString& cause,
                                 const QString& rollbackError)
{
    startDatabaseWhereTheFolderIs(from, to);
    throw FolderRenameError::rollbackFailed(cause, rollbackError);
}

void FolderRenamer::resume(Direction direction, const Progress& progress)
{
    const FolderRenameJournalStore::State state = m_journal.state();
    if (const auto* unreadable = std::get_if<FolderRenameJournalStore::Unreadable>(&state))
        throw FolderRenameError::refused(unreadable->message);
    const auto* journal = std::get_if<FolderRenameJournal>(&state);
    if (!journal)
        throw FolderRenameError::nothingPending();

    const FolderRenameJournal pending = *journal;
    const FolderMove forward{pending.from, pending.to};
    const FolderMove move = direction == Direction::forward ? forward : forward.reversed();
    requireExactlyOne(move);
    m_journal.write({pending.from, pending.to, direction});
    run(move, progress);
    m_journal.remove();
}

void FolderRenamer::startDatabaseWhereTheFolderIs(const QString& from, const QString& to)
{
    const bool atFrom = m_system.exists(from);
    const bool atTo = m_system.exists(to);
    if (atFrom == atTo)
        return;
    const FolderMove whereItIs = atTo ? FolderMove{from, to} : FolderMove{to, from};
    ignoringFailure("the rollback's own failure is the one to report", [&] { m_system.startDatabase(whereItIs); });
}
