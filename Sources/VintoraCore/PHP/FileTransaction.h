#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Files changed as one: each is replaced atomically, and unless the change is committed, the destructor puts back
// every file as it was, newest change first, removing those that were new. A file that already holds the text is
// left alone and not counted as a change.
class FileTransaction {
public:
    FileTransaction() = default;
    FileTransaction(const FileTransaction&) = delete;
    FileTransaction& operator=(const FileTransaction&) = delete;
    ~FileTransaction();

    // Throws `Error` when the file cannot be written; it is still put back.
    void write(const QString& path, const QString& text);
    // Takes out a file that can be read; one that cannot stays where it is. Either way a removal counts as a change.
    // Returns whether the file is gone.
    bool remove(const QString& path);

    bool changed() const { return m_changed; }
    // Keeps every change.
    void commit() { m_entries.clear(); }

private:
    struct Entry {
        QString path;
        // Nothing when there was no file.
        std::optional<QByteArray> previous;
    };

    QList<Entry> m_entries;
    bool m_changed = false;
};
