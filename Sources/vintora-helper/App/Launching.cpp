/*
 * Hands links, folders and the surrounding app to the system from the global thread pool, so
 * callers return at once and learn nothing of the outcome.
 */
#include "vintora-helper/App/Launching.h"

#include "VintoraCore/Records/RecentLinks.h"
#include "VintoraCore/Sites/TerminalLauncher.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/Opener.h"

#include <QDir>
#include <QThreadPool>

namespace {

// The text is captured as a bare pointer, so it must outlive the task; pass string literals.
void inBackground(const char* what, std::function<void()> work)
{
    QThreadPool::globalInstance()->start([what, work = std::move(work)] { ignoringFailure(what, work); });
}

} // namespace

namespace Launching {

RecentSiteRow::Actions recentSiteActions()
{
    return {
        .openLink =
            [](const QUrl& link) {
                inBackground("a link that does not open leaves the menu as it was", [link] {
                    // Recorded before opening, so the link is already noted when the open fails.
                    RecentLinks::record(link);
                    Opener::shared().openURL(link);
                });
            },
        .openFolder =
            [](const QString& folder) {
                inBackground("a folder that does not open leaves the menu as it was",
                             [folder] { Opener::shared().openFolder(folder); });
            },
        .openTerminal =
            [](const QString& folder) {
                inBackground("Terminal opens or it does not", [folder] { TerminalLauncher::open(folder); });
            },
    };
}

// "/Apps/Main.app/Contents/Library/LoginItems/VintoraHelper.app" gives "/Apps/Main.app". The path
// is worked out as text, without checking that anything exists there.
QString appBundle(const QString& helperBundle)
{
    return QDir::cleanPath(helperBundle + QStringLiteral("/../../../.."));
}

void openApp(const QString& helperBundle)
{
    inBackground("the app opens or it does not",
                 [bundle = appBundle(helperBundle)] { Opener::shared().openFolder(bundle); });
}

} // namespace Launching
