/*
 * Writes a marked note into a folder's agent instruction files and tells from the marker whether
 * an existing file may be replaced.
 */
#include "VintoraCore/AgentNotes/AgentNotes.h"

#include "VintoraCore/Support/AtomicFile.h"
#include "VintoraCore/Support/ConfigText.h"
#include "VintoraCore/Support/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// The whole first line must equal the marker; a marker further down, or with more text on its
// line, does not count.
bool isOurs(const QString& text)
{
    return text.section(u'\n', 0, 0) == AgentNotes::marker;
}

} // namespace

namespace AgentNotes {

const QString& text()
{
    static const QString note = marker + QStringLiteral(R"note(
# Vintora note

This folder may be a site that Vintora keeps on an external drive. Database commands from the shell (drush, wp, artisan, mysql, composer scripts that use the database) then only work while the Vintora Drive Helper is running.

If they fail with "Unknown database" or cannot connect, run `vnta proxy hint` in this folder and do what it says. It prints nothing when everything is fine.

This file is written by Vintora and is safe to delete.
)note");
    return note;
}

QStringList write(const QString& folder)
{
    QStringList written;
    for (const QString& name : fileNames) {
        const QString path = folder + u'/' + name;
        // exists() follows links and is false for a dangling one, so isSymLink() is asked too and
        // such a link counts as a present file.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
            const auto current = readUtf8File(path);
            // Unreadable and unmarked files are left alone. A marked file that already holds the
            // whole current note is skipped too, which keeps lines added around it.
            if (!current || !isOurs(*current) || current->contains(text()))
                continue;
        }
        ignoringFailure("the agent only misses the hint, and the folder stays as it was", [&] {
            writeAtomically(path, text().toUtf8());
            written.append(name);
        });
    }
    return written;
}

bool isHandled(const QString& folder)
{
    return std::all_of(fileNames.begin(), fileNames.end(),
                       [&](const QString& name) { return QFileInfo::exists(folder + u'/' + name); });
}

} // namespace AgentNotes
