#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/OffloadRecord.h"
#include "VintoraCore/Sites/MultisiteDetector.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

// One entry of a sidebar section: a site, or a group of sites that share a folder, standing at the place of its
// first member with the members of that section.
struct SidebarEntry {
    std::optional<Domain> site;
    std::optional<MultisiteGroup> group;
    QList<Domain> members;

    QString id() const;
};

// The entries of one section's sites, in display order, grouped by the groups of the whole list.
QList<SidebarEntry> sidebarEntries(const QList<Domain>& section, const QList<MultisiteGroup>& groups);

// The ids of every site of a group of which at least one member has an offload record: such a group moves as one.
QSet<QUuid> syncedOffloadedIDs(const QList<Domain>& domains, const QList<MultisiteGroup>& groups,
                               const QMap<QString, OffloadRecord>& records);

// The collapsed groups as stored: their folders, sorted by code point, one per line, no empty line.
QSet<QString> collapsedGroups(const QString& stored);
QString storedCollapsedGroups(const QSet<QString>& collapsed);
