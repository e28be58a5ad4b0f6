#pragma once

#include "VintoraCore/Apache/ExistingSites.h"
#include "VintoraCore/Appearance/ThemeToken.h"
#include "VintoraCore/Records/OffloadRecord.h"
#include "vintora/Models/SidebarEntries.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// What the row of a multisite group tells about its members in one section.
struct GroupRowFacts {
    QString name;
    int total = 0;
    bool verifiedDrupal = false;
    // Members that count as offloaded, alone or with their whole group.
    int offloaded = 0;
    // A member that is neither offloaded nor on record has lost its folder.
    bool anyMissing = false;

    bool operator==(const GroupRowFacts&) const = default;
};

GroupRowFacts groupRowFacts(const SidebarEntry& group, const QSet<QUuid>& syncedOffloaded,
                            const QMap<QString, OffloadRecord>& records);
// "Drupal multisite · 3 · 1/3 offloaded", "Shared docroot · 4 · offloaded"...
QString groupCaption(const GroupRowFacts& facts);
// A missing member outranks everything; then none, all or some offloaded.
ThemeToken groupDot(const GroupRowFacts& facts);

// What the row of a virtual host outside the managed block says.
struct UnmanagedRowText {
    QString name;
    // Why it is kept as it is, or the clash with a managed site of the same name.
    QString caption;
    QString captionHelp;
    bool clashes = false;
    QString accessibleValue;
};

UnmanagedRowText unmanagedRowText(const ExistingSite& site, const std::optional<Domain>& clash,
                                  const std::optional<QString>& brewPrefix);
