#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// One process with at least one file open in a place that is being released: a drive before its eject, or a drive
// folder before its rename.
struct DriveHolder {
    QString name;
    pid_t pid = 0;
    QString user;

    bool operator==(const DriveHolder&) const = default;

    // System programs that are never closed.
    static const QStringList& leaveAlone();
    // Shells, which hang up their session, and the commands they run, on SIGHUP.
    static const QStringList& shells();

    // "zsh (4211)".
    QString written() const;
    // Only the user's own programs, never the caller itself and never a system program, may be asked to quit.
    bool isClosable(const QString& currentUser, pid_t ownPid) const;
    int closingSignal() const;
    // Sends the closing signal; a process that has gone meanwhile is no failure.
    void close() const;
};

namespace DriveHolders {

// The login name of the account this program runs as.
QString currentUser();

// The holders in `lsof +c 0 +f -- <path>` output, in the order of their first line; the header is skipped, and so is
// a line that cannot be read.
QList<DriveHolder> fromTable(const QString& lsofOutput);

// The current user's processes other than `ownPid`, and other than `ignoredNames`, that hold a file lying in
// `folder`, from the field output of `lsof +c 0 -F pcLn -u <user>`. A sibling whose name merely begins like
// `folder` is not in it.
QList<DriveHolder> fromFields(const QString& lsofOutput, const QString& folder, const QString& currentUser,
                              pid_t ownPid, const QStringList& ignoredNames);

QStringList written(const QList<DriveHolder>& holders);
QList<DriveHolder> closable(const QList<DriveHolder>& holders, const QString& currentUser, pid_t ownPid);

} // namespace DriveHolders
