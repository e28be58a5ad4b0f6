#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A site folder whose path has blanks, which trip scripts and command-line tools, and the same path without them.
struct SpacedPathNudge {
    // The site's path, normalised.
    QString path;
    // `path` with every blank a hyphen.
    QString suggestion;
    // Whether Vintora can rename the folder itself: only a folder on a drive that directly holds an offload folder,
    // which the journalled drive-folder rename then moves.
    bool renamable = false;

    bool operator==(const SpacedPathNudge&) const = default;
};

// Blanks in site paths: telling of them, checking a new folder name, and moving stored paths to a renamed folder.
// Pure: nothing here looks at the disk.
namespace SpacedPath {

inline const QString warning = QStringLiteral("Folder path has spaces. Scripts and CLI tools can trip on them.");

// Nothing when the path has no blank; tabs and other white space do not count. `offloadPaths` are the folders of
// every offload record.
std::optional<SpacedPathNudge> nudge(const QString& path, const QStringList& offloadPaths);

// Why `name` cannot be a folder's new name; nothing when it can. The name is not trimmed first.
std::optional<QString> newNameProblem(const QString& name);

// `stored` moved from the folder `from` to the folder `to`; nothing when it lies outside `from`. `stored` is
// compared as it is, letter case included.
std::optional<QString> rebase(const QString& stored, const QString& from, const QString& to);

} // namespace SpacedPath
