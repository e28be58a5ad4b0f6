#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

#include <optional>

// Keeps the coding agent's project memory of a site where it was when the site's files are reached through a new
// path, on a drive: every project folder of the site gets the agent's local settings pointing at the memory of its
// original local path, with a session-start hook that runs `vnta proxy hint`. The settings stay out of git, the
// site root gets the agent notes, and memory that the agent already wrote under the drive path is merged into the
// original. A settings file that a person shaped otherwise is never changed.
namespace ClaudeMemory {

struct Result {
    // Project folders whose settings were written now, in the order they were processed.
    QStringList pinned;
    int alreadyPinned = 0;
    int mergedFiles = 0;
    // "<folder>: <why>" for each folder whose settings could not be written.
    QStringList skipped;

    bool operator==(const Result&) const = default;
};

inline const QString hintCommand = QStringLiteral("vnta proxy hint 2>/dev/null; true");

// `siteRoot` is where the files are now, `localRoot` the site's original local path (after an offload, a link to
// the drive), `docrootSubpath` the document root inside the site, if any. Never throws.
Result pin(const QString& siteRoot, const QString& localRoot, const std::optional<QString>& docrootSubpath,
           const QString& home = QDir::homePath());
bool isPinned(const QString& siteRoot);

// The agent's naming of memory folders: every character but an ASCII letter or digit becomes "-".
QString projectKey(const QString& path);
QString memoryDirectory(const QString& project, const QString& home = QDir::homePath());

} // namespace ClaudeMemory
