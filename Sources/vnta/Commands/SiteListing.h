#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/OffloadRecord.h"
#include "vnta/Command.h"
#include "vnta/Commands/UnmanagedSites.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

// What `list`, `stats` and `info` read. None of them changes anything.
struct SiteListing {
    std::function<QList<Domain>()> sites;
    // The hosts of the Apache configuration that Apache really loads, outside Vintora's block.
    std::function<QList<ExistingSite>()> unmanagedSites;
    // The first of `sites` whose host names clash with the unmanaged host's.
    std::function<std::optional<Domain>(const ExistingSite&, const QList<Domain>& sites)> clashingSite;
    // A note for a host of the every-account list.
    std::function<std::optional<QString>(const ExistingSite&)> everyAccountNote;
    // Why the host cannot be imported next to `sites`.
    std::function<std::optional<QString>(const ExistingSite&, const QList<Domain>& sites)> importProblem;
    std::function<QMap<QString, OffloadRecord>()> offloads;
    std::function<bool(const OffloadRecord&)> databaseRunning;
    // Whether an archive offload was cut short before it emptied the project folder (`OffloadRecovery`).
    std::function<bool(const OffloadRecord&)> archiveUnfinished;
    // Display texts of a folder's size and a site's database size; they never fail.
    std::function<QString(const QString& folder)> folderSize;
    std::function<QString(const Domain&)> databaseSize;
    // The size of the site's database on the Mac's own server, whatever the records say; nothing when it has none.
    std::function<std::optional<QString>(const Domain&)> macDatabaseSize;
    std::function<QString(const Domain&)> vhostConfig;

    static SiteListing live();
};

namespace Commands {

int list(const Invocation& invocation, const SiteListing& listing);
int stats(const Invocation& invocation, const SiteListing& listing);
int info(const Invocation& invocation, const SiteListing& listing);

} // namespace Commands
