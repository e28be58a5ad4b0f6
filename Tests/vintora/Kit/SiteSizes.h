#pragma once

#include "vintora/Models/SiteSizeStore.h"

#include <QSemaphore>

#include <memory>

// Sizes for sites under `home`, cached in `cacheFile`, where nothing is offloaded, no site has a database and no
// folder can be measured; a test gives `folderBytes` what it measures.
inline SiteSizeStore::Services unmeasuredSizes(const QString& home, const QString& cacheFile)
{
    return {.records = [] { return QMap<QString, OffloadRecord>(); },
            .folderBytes = [](const QString&, const QSet<QString>&) { return std::optional<qint64>(); },
            .databaseInfo = [](const Domain&) { return std::optional<std::pair<QString, qint64>>(); },
            .driveDatabaseBytes = [](const OffloadRecord&) { return std::optional<qint64>(); },
            .cacheFile = cacheFile,
            .home = home};
}

// The same, where each folder walk waits for `gate` to let it through and finds `bytes`.
inline SiteSizeStore::Services gatedSizes(const QString& home, const QString& cacheFile,
                                          std::shared_ptr<QSemaphore> gate, qint64 bytes)
{
    SiteSizeStore::Services sizes = unmeasuredSizes(home, cacheFile);
    sizes.folderBytes = [gate, bytes](const QString&, const QSet<QString>&) {
        gate->acquire();
        return std::optional(bytes);
    };
    return sizes;
}
