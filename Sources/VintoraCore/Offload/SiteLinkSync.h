#pragma once

#include "VintoraCore/Records/FolderRenameJournal.h"
#include "VintoraCore/Records/OffloadRecord.h"

#include <QList>
#include <QMap>
#include <QString>

// One offload folder whose link was looked at.
struct SiteLinkReport {
    // The group's project name, or the site's name.
    QString site;
    // Where the link lives: the site's local project folder.
    QString path;
    // "linked", "already linked", "link removed" or "skipped: " and why.
    QString status;

    bool operator==(const SiteLinkReport&) const = default;
};

struct SiteLinkSyncOptions {
    // Take the links away instead of making them.
    bool remove = false;
    // Treat folders that an unfinished rename holds like the rest; the rename itself does, having just moved them.
    bool includingHeld = false;
    // The setting for links of offloaded sites; when it is off, links are only ever removed.
    bool linksEnabled = true;
};

// Brings the links from the original folders of external offloads to their drive copies in line with the records:
// one line per offload folder, the first site of a group by name standing for all of it. Never throws; a link that
// cannot be made or removed is reported as skipped.
QList<SiteLinkReport> syncSiteLinks(const QMap<QString, OffloadRecord>& records,
                                    const FolderRenameJournalStore& journal, const SiteLinkSyncOptions& options);
