#include "VintoraCore/Sites/FolderResolver.h"

#include <QDir>
#include <QFile>

#include <filesystem>

#include <sys/stat.h>

namespace {

// Whether resolving `path` comes to resolving its parent folder and naming its last entry: an absolute path written
// plainly, whose last entry is no link. Anything else ("..", a link, a relative path) is resolved as a whole.
bool resolvedThroughParent(const QString& path)
{
    if (!path.startsWith(u'/') || path.size() < 2 || QDir::cleanPath(path) != path)
        return false;
    struct stat entry{};
    // An entry that is not there resolves to its parent's resolution and its name, as does a plain folder.
    return ::lstat(QFile::encodeName(path).constData(), &entry) != 0 || !S_ISLNK(entry.st_mode);
}

} // namespace

QString FolderResolver::normalizedRoot(const QString& path)
{
    std::error_code ignored;
    const auto resolved =
        std::filesystem::weakly_canonical(std::filesystem::path(QFile::encodeName(path).toStdString()), ignored);
    QString root = resolved.empty() ? QDir::cleanPath(path) : QFile::decodeName(resolved.c_str());
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    return root;
}

QString FolderResolver::resolved(const QString& path)
{
    if (const auto found = m_paths.constFind(path); found != m_paths.cend())
        return *found;
    QString root;
    if (resolvedThroughParent(path)) {
        const qsizetype slash = path.lastIndexOf(u'/');
        const QString parent = slash == 0 ? QStringLiteral("/") : path.left(slash);
        auto folder = m_parents.constFind(parent);
        if (folder == m_parents.cend())
            folder = m_parents.insert(parent, normalizedRoot(parent));
        root = (folder->endsWith(u'/') ? *folder : *folder + u'/') + path.mid(slash + 1);
    } else {
        root = normalizedRoot(path);
    }
    m_paths.insert(path, root);
    return root;
}

void FolderResolver::clear()
{
    m_paths.clear();
    m_parents.clear();
}
