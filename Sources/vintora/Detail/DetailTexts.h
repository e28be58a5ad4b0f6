#pragma once

#include "VintoraCore/Appearance/ThemeToken.h"
#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/SiteEnvironment.h"
#include "vintora/Models/SiteSizeStore.h"

#include <QString>

#include <optional>

// What the site detail pane says of a site, worked out again at every draw.
struct SiteState {
    bool offloaded = false;
    bool folderMissing = false;
    std::optional<SiteEnvironment> environment;
};

// "Offloaded · HTTPS · :443 · PHP 8.3 · nginx", or just "HTTP · :80".
QString statusText(const Domain& site, const SiteState& state);
ThemeToken statusDot(const SiteState& state);

// The values of the size chip; `measuring` while the pane's own measurement runs.
QString diskText(const SiteSizeStore::Snapshot& sizes, bool measuring);
QString databaseText(const SiteSizeStore::Snapshot& sizes, bool measuring);

// The folder the detail pane reveals for the generated configuration: the one of the file Apache really loads,
// which in several-accounts mode is not the configured one.
QString folderOf(const QString& file);
