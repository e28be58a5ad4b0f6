#pragma once

#include <QHash>
#include <QString>

// Resolves many site folders as `MultisiteDetector::normalizedRoot` does, each parent folder once: sites mostly sit
// side by side in a few folders, and resolving a whole path walks every one of its folders on disk. Each path then
// costs one look at its own last entry. Remembers what it resolved until `clear`, so a caller clears it whenever the
// folders may have changed.
class FolderResolver {
public:
    QString resolved(const QString& path);
    void clear();

private:
    QHash<QString, QString> m_paths;
    QHash<QString, QString> m_parents;
};
