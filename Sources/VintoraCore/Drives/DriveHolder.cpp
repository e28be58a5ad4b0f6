#include "VintoraCore/Drives/DriveHolder.h"

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Support/FileOwner.h"

#include <QSet>

#include <csignal>

#include <unistd.h>

const QStringList& DriveHolder::leaveAlone()
{
    static const QStringList names{
        "httpd",     "Finder",           "mds",     "mds_stores", "mdworker", "mdworker_shared",
        "fseventsd", "diskarbitrationd", "launchd", "lsof"};
    return names;
}

const QStringList& DriveHolder::shells()
{
    static const QStringList names{"zsh", "bash", "sh", "fish", "dash", "ksh", "tcsh", "csh"};
    return names;
}

QString DriveHolder::written() const
{
    return QStringLiteral("%1 (%2)").arg(name).arg(pid);
}

bool DriveHolder::isClosable(const QString& currentUser, pid_t ownPid) const
{
    return user == currentUser && pid != ownPid && !leaveAlone().contains(name);
}

int DriveHolder::closingSignal() const
{
    return shells().contains(name) ? SIGHUP : SIGTERM;
}

void DriveHolder::close() const
{
    ::kill(pid, closingSignal());
}

QString DriveHolders::currentUser()
{
    return accountName(::getuid()).value_or(QString());
}

QList<DriveHolder> DriveHolders::fromTable(const QString& lsofOutput)
{
    const QStringList lines = lsofOutput.split(u'\n', Qt::SkipEmptyParts);
    QList<DriveHolder> holders;
    QSet<pid_t> seen;
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QStringList pieces = lines[index].split(u' ', Qt::SkipEmptyParts);
        if (pieces.size() < 3)
            continue;
        bool isNumber = false;
        const pid_t pid = pieces[1].toInt(&isNumber);
        if (!isNumber || seen.contains(pid))
            continue;
        seen.insert(pid);
        holders.append({pieces[0], pid, pieces[2]});
    }
    return holders;
}

QList<DriveHolder> DriveHolders::fromFields(const QString& lsofOutput, const QString& folder,
                                            const QString& currentUser, pid_t ownPid, const QStringList& ignoredNames)
{
    const QString root = Domain::normalizedPath(folder);
    QList<DriveHolder> holders;
    QSet<pid_t> reported;
    DriveHolder current;
    for (const QString& line : lsofOutput.split(u'\n', Qt::SkipEmptyParts)) {
        const QString value = line.mid(1);
        switch (line.front().unicode()) {
        case 'p':
            current = {QString(), value.toInt(), QString()};
            break;
        case 'c':
            current.name = value;
            break;
        case 'L':
            current.user = value;
            break;
        case 'n':
            if ((value == root || value.startsWith(root + u'/')) && current.user == currentUser && current.pid != ownPid
                && !ignoredNames.contains(current.name) && !reported.contains(current.pid)) {
                reported.insert(current.pid);
                holders.append(current);
            }
            break;
        default:
            break;
        }
    }
    return holders;
}

QStringList DriveHolders::written(const QList<DriveHolder>& holders)
{
    QStringList texts;
    for (const DriveHolder& holder : holders)
        texts << holder.written();
    return texts;
}

QList<DriveHolder> DriveHolders::closable(const QList<DriveHolder>& holders, const QString& currentUser, pid_t ownPid)
{
    QList<DriveHolder> result;
    for (const DriveHolder& holder : holders) {
        if (holder.isClosable(currentUser, ownPid))
            result.append(holder);
    }
    return result;
}
