#pragma once

#include <QHash>
#include <QString>

// Resolves many site folders as `normalizedRoot` does, each parent folder once: sites mostly sit
// side by side in a few folders, and resolving a whole path walks every one of its folders on disk. Each path then
// costs one look at its own last entry. Remembers what it resolved until `clear`, so a caller clears it whenever the
// folders may have changed.
class FolderResolver {
public:
    // The path with links resolved and "." and ".." removed, without a trailing slash; as written where it does not
    // exist.
    static QString normalizedRoot(const QString& path);

    QString resolved(const QString& path);
    void clear();

private:
    QHash<QString, QString> m_paths;
    QHash<QString, QString> m_parents;
};
