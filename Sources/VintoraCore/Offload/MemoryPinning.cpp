#include "VintoraCore/Offload/MemoryPinning.h"

#include "VintoraCore/Offload/OffloadPaths.h"

#include <QFileInfo>
#include <QSet>

QList<PinnedSite> pinClaudeMemory(const QMap<QString, OffloadRecord>& records, const FolderRenameJournalStore& journal,
                                  const MemoryPinningOptions& options, const PinMemory& pin)
{
    QList<OffloadRecord> ordered = records.values();
    std::sort(ordered.begin(), ordered.end(),
              [](const OffloadRecord& a, const OffloadRecord& b) { return a.domainName < b.domainName; });
    QSet<QString> seen;
    QList<PinnedSite> pinned;
    for (const OffloadRecord& record : ordered) {
        if (record.mode != OffloadMode::external || seen.contains(record.offloadPath))
            continue;
        seen.insert(record.offloadPath);
        if (!options.includingHeld && journal.holds(record.offloadPath))
            continue;
        const QString siteRoot = record.offloadPath + QStringLiteral("/site");
        if (!QFileInfo::exists(siteRoot))
            continue;
        if (!options.force && ClaudeMemory::isPinned(siteRoot))
            continue;
        pinned.append({record.groupName.value_or(record.domainName),
                       pin(siteRoot, OffloadPaths::restoreRoot(record), record.docrootSubpath)});
    }
    return pinned;
}
