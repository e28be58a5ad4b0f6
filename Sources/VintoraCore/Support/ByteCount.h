#pragma once

#include <QSet>
#include <QString>

#include <optional>

// Sizes of files and folders, and the one way a byte count is shown.

// The size that the file system reports for the item at `path`, a symbolic link itself rather than what it points
// to; 0 when it cannot be read.
qint64 fileByteSize(const QString& path);

// The bytes of every file inside `folder`, hidden ones included, without following symbolic links. Entries of
// `excluding` are left out together with all inside them, and not walked; they are compared unchanged with the
// cleaned absolute path of each item, so a caller passes cleaned paths. Items that cannot be read are passed over,
// which makes the total a lower bound; nothing when `folder` is not a folder that can be listed. Blocks for as long
// as the walk takes: callers keep it off the interface thread.
std::optional<qint64> directoryBytes(const QString& folder, const QSet<QString>& excluding = {});

// A byte count as file sizes are shown on a Mac, in decimal units: "Zero KB", "1 byte", "999 bytes", "12 KB",
// "1.5 MB", "2.35 GB".
QString formattedByteCount(qint64 bytes);

// The total of `directoryBytes(folder)` as `formattedByteCount` shows it, or "Unknown".
QString formattedDirectorySize(const QString& folder);
