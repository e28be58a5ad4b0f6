#include "VintoraCore/Sites/TerminalLauncher.h"

#include "VintoraCore/Databases/SitePaths.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/Opener.h"

#include <QDir>
#include <QFileInfo>

QString TerminalLauncher::workingDirectory(const QString& docroot)
{
    const QDir root(docroot);
    if (QFileInfo::exists(root.filePath(QStringLiteral("composer.json"))))
        return docroot;
    const QFileInfo folder(docroot);
    const QString parent = folder.path();
    if (SitePaths::webRootNames().contains(folder.fileName().toLower())
        && QFileInfo::exists(QDir(parent).filePath(QStringLiteral("composer.json"))))
        return parent;
    return docroot;
}

void TerminalLauncher::open(const QString& docroot)
{
    ignoringFailure("Terminal could not open the project folder", [&] {
        Opener::shared().openWith(QStringLiteral("com.apple.Terminal"), workingDirectory(docroot));
    });
}
