#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Changes to a few files that are put back as they were unless committed: a file that was written gets its old bytes
// again, newest change first, and one that did not exist is deleted again. A file that already holds the new bytes is
// left alone and not counted as a change. Putting back is best effort: a file that cannot be put back is reported as a
// warning, and the others are still restored.
class StagedFiles {
public:
    StagedFiles() = default;
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles();

    // Replaces the file with `content` in one step. Throws `Error`, changing nothing, when the file is there but
    // cannot be read (it could not be put back) or cannot be written.
    void write(const QString& path, const QByteArray& content);
    void write(const QString& path, const QString& text) { write(path, text.toUtf8()); }
    // Takes out a file that can be read; one that cannot stays where it is. Either way a removal counts as a change.
    // Returns whether the file is gone.
    bool remove(const QString& path);

    bool changedAnything() const { return m_changed; }
    // Keeps every change made so far.
    void commit() { m_backups.clear(); }

private:
    struct Backup {
        QString path;
        // Nothing when there was no file.
        std::optional<QByteArray> content;
    };

    QList<Backup> m_backups;
    bool m_changed = false;
};
