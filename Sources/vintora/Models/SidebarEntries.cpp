#include "vintora/Models/SidebarEntries.h"

#include <QHash>

#include <algorithm>

QString SidebarEntry::id() const
{
    return group ? QStringLiteral("group:") + group->docroot : site->id.toString(QUuid::WithoutBraces).toUpper();
}

QList<SidebarEntry> sidebarEntries(const QList<Domain>& section, const QList<MultisiteGroup>& groups)
{
    QHash<QUuid, const MultisiteGroup*> groupOf;
    for (const MultisiteGroup& group : groups) {
        for (const QUuid& id : group.domainIDs)
            groupOf.insert(id, &group);
    }
    QList<SidebarEntry> entries;
    QSet<QString> emitted;
    for (const Domain& site : section) {
        const MultisiteGroup* group = groupOf.value(site.id);
        if (!group) {
            entries.append({.site = site, .group = std::nullopt, .members = {}});
            continue;
        }
        if (emitted.contains(group->docroot))
            continue;
        emitted.insert(group->docroot);
        SidebarEntry entry{.site = std::nullopt, .group = *group, .members = {}};
        for (const Domain& member : section) {
            const MultisiteGroup* other = groupOf.value(member.id);
            if (other && other->docroot == group->docroot)
                entry.members.append(member);
        }
        entries.append(entry);
    }
    return entries;
}

QSet<QUuid> syncedOffloadedIDs(const QList<Domain>& domains, const QList<MultisiteGroup>& groups,
                               const QMap<QString, OffloadRecord>& records)
{
    QSet<QUuid> synced;
    for (const MultisiteGroup& group : groups) {
        const bool anyOffloaded = std::any_of(domains.cbegin(), domains.cend(), [&](const Domain& site) {
            return group.domainIDs.contains(site.id) && records.contains(site.name);
        });
        if (anyOffloaded) {
            for (const QUuid& id : group.domainIDs)
                synced.insert(id);
        }
    }
    return synced;
}

QSet<QString> collapsedGroups(const QString& stored)
{
    const QStringList lines = stored.split(u'\n', Qt::SkipEmptyParts);
    return {lines.cbegin(), lines.cend()};
}

QString storedCollapsedGroups(const QSet<QString>& collapsed)
{
    QStringList lines(collapsed.cbegin(), collapsed.cend());
    lines.removeAll(QString());
    std::sort(lines.begin(), lines.end());
    return lines.join(u'\n');
}
