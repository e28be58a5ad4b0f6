#pragma once

#include "vintora-helper/Views/RecentSiteRow.h"

#include <QString>

// What the helper opens: site links in the browser, folders in Finder and Terminal, and the app that holds it. Each
// is handed to the system off the interface thread; a failure to open is not reported.
namespace Launching {

RecentSiteRow::Actions recentSiteActions();
// The app bundle around the helper's own: four folders up from VintoraHelper.app.
QString appBundle(const QString& helperBundle);
void openApp(const QString& helperBundle);

} // namespace Launching
