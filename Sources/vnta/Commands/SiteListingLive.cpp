#include "VintoraCore/Apache/VhostRenderer.h"
#include "VintoraCore/Databases/DatabaseSniffer.h"
#include "VintoraCore/Databases/ExternalDatabase.h"
#include "VintoraCore/Offload/OffloadRecovery.h"
#include "VintoraCore/Records/OffloadRecordStore.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Support/ByteCount.h"
#include "vnta/Commands/Commands.h"
#include "vnta/Commands/SiteListing.h"

SiteListing SiteListing::live()
{
    return {
        .sites = [] { return ConfigFileManager::shared().parseDomains(); },
        .unmanagedSites = UnmanagedSites::current,
        .clashingSite = UnmanagedSites::clashingSite,
        .everyAccountNote = UnmanagedSites::everyAccountNote,
        .importProblem = UnmanagedSites::importProblem,
        .offloads =
            [] {
                OffloadRecordStore::shared().refresh();
                return OffloadRecordStore::shared().records();
            },
        .databaseRunning =
            [](const OffloadRecord& record) {
                return record.dbInstance && ExternalDatabase::shared().isRunning(*record.dbInstance);
            },
        .archiveUnfinished = [](const OffloadRecord& record) { return OffloadRecovery::archiveUnfinished(record); },
        .folderSize = [](const QString& folder) { return formattedDirectorySize(folder); },
        .databaseSize = [](const Domain& site) { return DatabaseSniffer::shared().getDatabaseSize(site); },
        .macDatabaseSize = [](const Domain& site) -> std::optional<QString> {
            const auto info = DatabaseSniffer::shared().databaseInfo(site);
            if (!info || info->second == 0)
                return std::nullopt;
            return formattedByteCount(info->second);
        },
        .vhostConfig = [](const Domain& site) { return VhostRenderer(VhostSettings::current()).getVHostConfig(site); },
    };
}

namespace Commands {

int list(const Invocation& invocation)
{
    return list(invocation, SiteListing::live());
}

int stats(const Invocation& invocation)
{
    return stats(invocation, SiteListing::live());
}

int info(const Invocation& invocation)
{
    return info(invocation, SiteListing::live());
}

} // namespace Commands
