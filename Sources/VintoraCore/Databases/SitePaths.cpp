#include "VintoraCore/Databases/SitePaths.h"

#include "VintoraCore/Support/ConfigText.h"

#include <QFileInfo>

namespace SitePaths {

const QSet<QString>& webRootNames()
{
    static const QSet<QString> names{"web", "docroot", "public", "html", "htdocs"};
    return names;
}

QString resolved(const QString& path)
{
    QString folder = QDir::cleanPath(path);
    if (folder == u"/")
        return path;
    QString rest;
    while (!folder.isEmpty() && folder != u"/") {
        if (const auto real = realPath(folder))
            return *real + rest;
        const qsizetype slash = folder.lastIndexOf(u'/');
        rest.prepend(u'/' + folder.mid(slash + 1));
        folder = slash > 0 ? folder.left(slash) : (slash == 0 ? QStringLiteral("/") : QString());
    }
    return path;
}

std::pair<QString, QString> transferRoot(const QString& documentRoot, const QString& home)
{
    const QString root = QDir::cleanPath(documentRoot);
    const QString sites = home + QStringLiteral("/Sites");
    if (root.startsWith(sites + u'/')) {
        const QStringList pieces = root.mid(sites.size() + 1).split(u'/', Qt::SkipEmptyParts);
        if (pieces.size() < 2)
            return {root, {}};
        return {sites + u'/' + pieces.first(), pieces.mid(1).join(u'/')};
    }
    const QFileInfo info(root);
    const QString parent = info.path();
    const QString last = info.fileName();
    if (webRootNames().contains(last.toLower()) && parent != QDir::cleanPath(home) && parent != u"/")
        return {parent, last};
    return {root, {}};
}

} // namespace SitePaths
