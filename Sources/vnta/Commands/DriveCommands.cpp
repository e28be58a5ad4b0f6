#include "vnta/Commands/DriveCommands.h"

#include "VintoraCore/PHP/SpacedPath.h"
#include "vnta/Commands/Commands.h"
#include "vnta/Commands/Usage.h"
#include "vnta/Output.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace Commands {

int eject(const Invocation& invocation, const DriveControl& drives)
{
    QString volume;
    for (qsizetype index = 2; index < invocation.count() && volume.isEmpty(); ++index) {
        if (!invocation.word(index).startsWith(u"--"))
            volume = invocation.word(index);
    }
    if (volume.isNull())
        return usage(Usage::eject);
    const QString volumePath = volume.startsWith(u'/') ? volume : QStringLiteral("/Volumes/") + volume;

    const EjectResult result = drives.eject(volumePath, invocation.has(QStringLiteral("--close-sessions")),
                                            invocation.has(QStringLiteral("--interrupt-queries")), sayNow);
    say(result.message);
    if (!result.databaseWork.isEmpty())
        say(QStringLiteral(
            "Wait for it to finish, or run again with --interrupt-queries to stop the database anyway."));
    if (result.ejected)
        return 0;
    if (!result.closableSessions.isEmpty())
        say(QStringLiteral("Run again with --close-sessions to ask your own sessions (%1) to quit.")
                .arg(result.closableSessions.join(QStringLiteral(", "))));
    return 1;
}

int renameFolder(const Invocation& invocation, const DriveControl& drives)
{
    QSet<QString> flags;
    QStringList positional;
    for (qsizetype index = 2; index < invocation.count(); ++index) {
        const QString word = invocation.word(index);
        if (word.startsWith(u"--"))
            flags.insert(word);
        else
            positional << word;
    }

    if (positional.isEmpty() && flags.size() == 1
        && (flags.contains(QStringLiteral("--finish")) || flags.contains(QStringLiteral("--rollback")))) {
        const auto direction = flags.contains(QStringLiteral("--finish")) ? FolderRenameJournal::Direction::forward
                                                                          : FolderRenameJournal::Direction::back;
        try {
            drives.resume(direction, sayNow);
        } catch (const Error& failure) {
            return sayError(failure.message());
        }
        say(QStringLiteral("Done."));
        return 0;
    }
    const QSet<QString> allowed{QStringLiteral("--yes"), QStringLiteral("--close-sessions")};
    if (positional.isEmpty() || positional.size() > 2 || !allowed.contains(flags))
        return usage(Usage::renameFolder);

    const QString folder = Domain::normalizedPath(QDir::cleanPath(QFileInfo(positional[0]).absoluteFilePath()));
    QString newName = positional.value(1);
    if (positional.size() < 2) {
        const auto nudge = SpacedPath::nudge(folder, {});
        newName = QFileInfo(nudge ? nudge->suggestion : folder).fileName();
    }
    const bool closeSessions = flags.contains(QStringLiteral("--close-sessions"));

    FolderRenamePlan plan;
    try {
        plan = drives.preflight(folder, newName);
    } catch (const Error& failure) {
        return sayError(failure.message());
    }
    say(QStringLiteral("Rename: ") + plan.from);
    say(QStringLiteral("    to: ") + plan.to);
    say(QStringLiteral("Sites: ") + plan.sites.join(QStringLiteral(", ")));
    say(FolderRenamePlan::downtimeWarning);
    if (!plan.holders.isEmpty()) {
        say(QStringLiteral("In use by: ") + plan.holders.join(QStringLiteral(", ")));
        if (!closeSessions || plan.closableHolders.size() < plan.holders.size()) {
            say(QStringLiteral("Close them, or run again with --close-sessions to ask them to quit. Nothing was "
                               "changed."));
            return 1;
        }
        say(QStringLiteral("They will be asked to quit; unsaved work in them is lost."));
    }
    if (!flags.contains(QStringLiteral("--yes"))) {
        writeStdout(QStringLiteral("Continue? [y/N] "));
        const std::optional<QString> answer = drives.readLine();
        if (!answer || answer->toLower() != u"y") {
            say(QStringLiteral("Nothing was changed."));
            return 1;
        }
    }
    try {
        drives.rename(plan, closeSessions, sayNow);
    } catch (const Error& failure) {
        return sayError(failure.message());
    }
    say(QStringLiteral("Done."));
    return 0;
}

} // namespace Commands
