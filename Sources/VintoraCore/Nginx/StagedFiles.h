#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Changes to a few files that are put back as they were unless committed: a file that was written gets its old
// bytes again, and one that did not exist is deleted again. Putting back is best effort; a file that cannot be put
// back is reported as a warning and the others are still restored.
class StagedFiles {
public:
    StagedFiles() = default;
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles();

    // Replaces the file with `content` in one step, unless it holds exactly that already. Throws `Error` when the
    // write fails, leaving the file as it was.
    void write(const QString& path, const QByteArray& content);
    // Deletes the file; one that is gone already is fine.
    void remove(const QString& path);

    bool changedAnything() const { return m_changed; }
    // Keeps every change made so far.
    void commit() { m_committed = true; }

private:
    struct Backup {
        QString path;
        // Nothing when the file did not exist or could not be read.
        std::optional<QByteArray> content;
    };

    void restore() noexcept;

    QList<Backup> m_backups;
    bool m_changed = false;
    bool m_committed = false;
};
