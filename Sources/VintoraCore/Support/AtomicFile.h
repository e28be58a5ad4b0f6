#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Replaces the file at `path` with `content` in one step: the bytes go to a new file beside it, reach the disk, and
// are renamed over the old one, so that a reader sees the old file or the new one and never a part. A symbolic link
// at `path` is replaced by the file, not followed. `permissions` are the new file's mode bits (for example 0644);
// without them an existing file keeps its mode and a new one gets 0644. Throws `Error`, leaving the old file as it
// was, when any step fails (a full disk, a folder that cannot be written).
void writeAtomically(const QString& path, const QByteArray& content, std::optional<unsigned> permissions = {});

// Whether the file name `name` is a copy that `writeAtomically` staged beside the file named `target` and never
// moved into place, because the program was stopped first.
bool isStagedCopyOf(const QString& name, const QString& target);
