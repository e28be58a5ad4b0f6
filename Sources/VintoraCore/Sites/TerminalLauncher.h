#pragma once

#include <QString>

// A site's project folder in Terminal.
namespace TerminalLauncher {

// The folder that holds the site's project: the document root itself when it has a composer.json, else its parent
// when the document root is a web-root folder ("public", "web"...) and the parent has one, else the document root.
QString workingDirectory(const QString& docroot);

// Opens the project folder of `docroot` in Terminal; nothing happens when there is no Terminal or it cannot open.
void open(const QString& docroot);

} // namespace TerminalLauncher
