#pragma once

#include <QDir>
#include <QString>

#include <utility>

// How the database services find their way among a site's folders, the same way the offload engine does.
namespace SitePaths {

// The path with every part that exists resolved: its deepest existing ancestor's real path, followed by the rest as
// written. "/" and a path none of whose ancestors below "/" exists come back unchanged.
QString resolved(const QString& path);

// The project folder that holds a document root, and the document root's path inside it ("" when they are one):
// "~/Sites/shop/web/app" is ("~/Sites/shop", "web/app"); elsewhere a web root ("public", "web", "docroot", "html",
// "htdocs") is inside its parent, unless that parent is the home folder or "/".
std::pair<QString, QString> transferRoot(const QString& documentRoot, const QString& home = QDir::homePath());

} // namespace SitePaths
