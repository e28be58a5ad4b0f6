#pragma once

#include <QDir>
#include <QSet>
#include <QString>

#include <utility>

// How a site's folders are found from its document root: the database services and the offload engine go by these
// rules alike.
namespace SitePaths {

// The folder names that hold a project's web root: "public", "web", "docroot", "html" and "htdocs".
const QSet<QString>& webRootNames();

// The path with every part that exists resolved: its deepest existing ancestor's real path, followed by the rest as
// written. "/" and a path none of whose ancestors below "/" exists come back unchanged.
QString resolved(const QString& path);

// The project folder that holds a document root, and the document root's path inside it ("" when they are one):
// "~/Sites/shop/web/app" is ("~/Sites/shop", "web/app"); elsewhere a web root is inside its parent, unless that
// parent is the home folder or "/".
std::pair<QString, QString> transferRoot(const QString& documentRoot, const QString& home = QDir::homePath());

} // namespace SitePaths
