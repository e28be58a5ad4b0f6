/*
 * Fills a menu handed in by the caller with the items for one sidebar row. The items that open,
 * reveal or copy hold their own copies of the path, address or site, so they still work when the
 * caller's reference is gone by the time an item is chosen. Pinning, editing, deleting and
 * importing go through the functions passed in.
 */
#include "vintora/MainWindow/RowMenus.h"

#include "VintoraCore/Sites/TerminalLauncher.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/Opener.h"
#include "vintora/Models/SiteAddress.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace {

QString scheme(bool ssl)
{
    return ssl ? QStringLiteral("https://") : QStringLiteral("http://");
}

void reveal(const QString& path)
{
    ignoringFailure("a file that cannot be shown leaves nothing behind", [&] { Opener::shared().reveal(path); });
}

} // namespace

void fillSiteMenu(QMenu& menu, const Domain& site, bool onRecord, const SiteMenuActions& actions)
{
    // The folder is asked about only when there is no offload record; with one, both folder items
    // stay on.
    const bool folderThere = onRecord || !site.isFolderMissing();
    menu.addAction(QStringLiteral("Open in Browser"), &menu, [site] { openSiteAddress(site); });
    menu.addAction(QStringLiteral("Reveal in Finder"), &menu,
                   [folder = site.path] {
                       ignoringFailure("a folder that cannot be shown leaves nothing behind",
                                       [&] { Opener::shared().openFolder(folder); });
                   })
        ->setEnabled(folderThere);
    menu.addAction(QStringLiteral("Open in Terminal"), &menu, [folder = site.path] { TerminalLauncher::open(folder); })
        ->setEnabled(folderThere);
    // The name as written: a URL would lower-case it.
    menu.addAction(QStringLiteral("Copy URL"), &menu,
                   [address = scheme(site.sslEnabled) + site.name] { QGuiApplication::clipboard()->setText(address); });
    menu.addSeparator();
    menu.addAction(site.pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"), &menu, actions.togglePin);
    menu.addAction(QStringLiteral("Edit…"), &menu, actions.edit);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Delete…"), &menu, actions.remove)->setEnabled(!onRecord);
}

void fillUnmanagedMenu(QMenu& menu, const ExistingSite& site, std::function<void()> import)
{
    // An empty function counts as false, and then the separator is left out too, so the menu never
    // opens with a line.
    if (import) {
        menu.addAction(QStringLiteral("Import…"), &menu, std::move(import));
        menu.addSeparator();
    }
    const QUrl url(scheme(site.sslEnabled()) + site.name, QUrl::StrictMode);
    if (!site.name.isEmpty() && url.isValid()) {
        menu.addAction(QStringLiteral("Open in Browser"), &menu, [url] {
            ignoringFailure("a browser that cannot start is not reported", [&] { Opener::shared().openURL(url); });
        });
    }
    if (site.documentRoot)
        menu.addAction(QStringLiteral("Reveal Folder in Finder"), &menu, [root = *site.documentRoot] { reveal(root); });
    // first() needs a list that is not empty.
    if (!site.locations.isEmpty()) {
        menu.addAction(QStringLiteral("Reveal Config File in Finder"), &menu,
                       [file = site.locations.first().file] { reveal(file); });
    }
}
