#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/OffloadRecordStore.h"

#include <QList>
#include <QMap>
#include <QString>

// Apache refuses to start when a document root is missing, so one site whose folder went (deleted, moved, on a
// drive that is away) stops every site. The health check finds such sites and can put a folder with a placeholder
// page back, so that Apache starts again.
namespace SiteHealthCheck {

struct MissingSite {
    QString name;
    // The document root as the site has it.
    QString path;

    QString id() const { return name; }
    bool operator==(const MissingSite&) const = default;
};

// The sites of `domains`, in their order, whose folder is not a folder now. Offloaded sites are left out: their
// folder is meant to be away. A path that cannot be examined counts as missing.
QList<MissingSite> missingSites(const QList<Domain>& domains,
                                const QMap<QString, OffloadRecord>& offloads = OffloadRecordStore::shared().records());

// Makes the site's folder, with the folders above it, and writes the placeholder page as its index.html, unless an
// index.html is there already, which is never replaced. Throws `Error` with the file system's reason; a folder made
// before a failed page write stays.
void createPlaceholder(const MissingSite& site);

// The placeholder page for `site`: its name as title and heading and its old folder, both HTML-escaped, since a
// folder name may hold markup.
QString placeholderPage(const MissingSite& site);

} // namespace SiteHealthCheck
