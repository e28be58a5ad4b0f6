#pragma once

#include "VintoraCore/Support/Clock.h"

#include <QString>
#include <QStringList>

// The copies of httpd.conf kept beside it before each automatic edit: "<conf>.vintora-<UTC time>.bak", of which the
// five newest stay, and the way back when an edit fails.
namespace ApacheConfBackup {

// Copies the file to a new backup, prunes to five and returns the copy's path. Throws `Error` when the copy fails;
// the caller must not edit the file then.
QString make(const QString& confPath, const Clock& clock = Clock::system());
// Deletes all but the `keep` newest backups; one that cannot be deleted stays.
void prune(const QString& confPath, int keep);
// The backups of `confPath`, oldest first.
QStringList backups(const QString& confPath);

// Puts `original`, the text read before an edit, back at `path`. Nothing happens when the file still holds it (an
// edit whose write failed left it intact). Otherwise the text is written atomically, and when even that fails, on a
// full disk say, the backup is renamed over the file, which needs no space. The file is never deleted first, so
// Apache is never left without a configuration. Throws `Error` when the backup could not be put in place either.
void restore(const QString& original, const QString& backup, const QString& path);

} // namespace ApacheConfBackup
