#include "VintoraCore/Sites/LiveDatabaseDump.h"

#include "VintoraCore/Databases/SitePaths.h"
#include "VintoraCore/Records/FolderRenameJournal.h"
#include "VintoraCore/Records/OffloadRecordStore.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Sites/MultisiteDetector.h"

#include <QDir>

namespace {

// The sites of the saved list served from the same folder, when the site is among them.
QList<Domain> membersToMove(const Domain& site)
{
    const auto folder = [](const Domain& domain) { return QDir::cleanPath(SitePaths::resolved(domain.path)); };
    const QString target = folder(site);
    QList<Domain> members;
    for (const Domain& saved : ConfigFileManager::shared().parseDomains())
        if (folder(saved) == target)
            members.append(saved);
    if (!siteNamed(members, site.name))
        return {site};
    return members;
}

} // namespace

DatabaseDump& liveDatabaseDump()
{
    static DatabaseDump dumps(DatabaseDump::Setting{
        .localRoot = DatabaseDump::defaultLocalRoot(),
        .runner = &ShellRunner::shared(),
        .client = &MySQLClient::shared(),
        .drives = &ExternalDatabase::shared(),
        .sniffer = &DatabaseSniffer::shared(),
        .surroundings = {
            .records =
                [] {
                    OffloadRecordStore::shared().refresh();
                    return OffloadRecordStore::shared().records();
                },
            .membersToMove = membersToMove,
            .projectName = [](const QString& root) { return MultisiteDetector::projectName(root); },
            .requireNotHeld = [](const QString& path) { FolderRenameJournalStore().requireNotHeld(path); },
        },
    });
    return dumps;
}
