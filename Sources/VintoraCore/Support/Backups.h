#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Backup copies kept beside the file they save, named by a time stamp that sorts as the time does, of which the
// newest few are kept. One series serves every kind: "<file>-bak-<yyyyMMdd-HH-mm-ss>" of the vhosts file and
// /etc/hosts, "httpd.conf.vintora-<UTC time>.bak" and "autobackup-<yyyyMMdd-HHmmss>.json".
struct BackupSeries {
    QString folder;
    // The name of every copy is `prefix` + stamp + `suffix`; nothing else in the folder belongs to the series.
    QString prefix;
    QString suffix;
    int keep = 5;

    // The "<file>-bak-<stamp>" copies of `file`.
    static BackupSeries besideFile(const QString& file);

    // The full paths of the copies, oldest first.
    QStringList copies() const;
    // Deletes all but the `keep` newest copies. A copy that cannot be deleted stays, and is said on standard output.
    void prune() const;
    // The path that a copy made at `stamp` has.
    QString pathFor(const QString& stamp) const;
};

// The stamp of "-bak-" copies: local time as "yyyyMMdd-HH-mm-ss".
QString backupStamp(const QDateTime& moment);

// Copies `file` to "<file>-bak-<stamp of moment>" beside it, with the same permissions, and prunes its copies to the
// five newest. Returns the copy's path. A copy made in the same second already is kept as it is, since it holds
// the older state. Throws `Error` when `file` cannot be read or the copy cannot be written.
QString backUpFile(const QString& file, const QDateTime& moment);
