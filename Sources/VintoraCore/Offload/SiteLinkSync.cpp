#include "VintoraCore/Offload/SiteLinkSync.h"

#include "VintoraCore/Offload/OffloadPaths.h"
#include "VintoraCore/Sites/SiteLink.h"

#include <QSet>

QList<SiteLinkReport> syncSiteLinks(const QMap<QString, OffloadRecord>& records,
                                    const FolderRenameJournalStore& journal, const SiteLinkSyncOptions& options)
{
    if (!options.remove && !options.linksEnabled)
        return {};
    QList<OffloadRecord> ordered = records.values();
    std::sort(ordered.begin(), ordered.end(),
              [](const OffloadRecord& a, const OffloadRecord& b) { return a.domainName < b.domainName; });

    QSet<QString> handled;
    QList<SiteLinkReport> report;
    for (const OffloadRecord& record : ordered) {
        if (record.mode != OffloadMode::external)
            continue;
        if (handled.contains(record.offloadPath))
            continue;
        handled.insert(record.offloadPath);
        if (!options.includingHeld && journal.holds(record.offloadPath))
            continue;

        const QString link = OffloadPaths::restoreRoot(record);
        const QString copy = record.offloadPath + QStringLiteral("/site");
        const SiteLink::Outcome outcome = options.remove ? SiteLink::remove(link, copy) : SiteLink::create(link, copy);
        report.append({record.groupName.value_or(record.domainName), link, outcome.text()});
    }
    return report;
}
