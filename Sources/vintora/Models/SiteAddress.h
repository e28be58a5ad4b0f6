#pragma once

#include "VintoraCore/Records/Domain.h"

#include <QUrl>

#include <optional>

// The address a site is opened at: its name after "https://" or "http://", without port or path; nothing when that
// is not a valid URL.
std::optional<QUrl> siteAddress(const Domain& site);
// Puts the site's address first in the recent links and hands it to the browser off the interface thread. A site
// without a valid address opens nothing and records nothing; a browser that cannot start is not reported.
void openSiteAddress(const Domain& site);
