#pragma once

#include "VintoraCore/Records/Domain.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// An Apache virtual host outside Vintora's own block, as the commands show and import it.
struct UnmanagedSite {
    struct Location {
        QString file;
        int line = 0;
    };

    QString name;
    QStringList aliases;
    std::optional<QString> documentRoot;
    // Port 443 is among its ports.
    bool sslEnabled = false;
    // Why it stays as it is, when it does.
    std::optional<QString> keptReason;
    QList<Location> locations;

    QString displayName() const { return name.isEmpty() ? QStringLiteral("Site without a name") : name; }
};

// The live answers about this Mac's unmanaged hosts, for the command table.
namespace UnmanagedSites {

// The hosts of the configuration that Apache really loads, following its Include lines, grouped by name.
QList<UnmanagedSite> current();
// The first listed site whose host names clash with `site`'s.
std::optional<Domain> clashingSite(const UnmanagedSite& site, const QList<Domain>& sites);
// The message when one of `names` is served by one of `unmanaged` already.
std::optional<QString> clashProblem(const QStringList& names, const QList<UnmanagedSite>& unmanaged);
std::optional<QString> everyAccountNote(const UnmanagedSite& site);
// Why `site` cannot be imported next to `sites`; nothing when it can.
std::optional<QString> importProblem(const UnmanagedSite& site, const QList<Domain>& sites);
// Imports `chosen`, saving the list through `save`, and returns the sites it created.
QList<Domain> import(const QList<UnmanagedSite>& chosen, const QList<Domain>& sites,
                     const std::function<void(const QList<Domain>&)>& save);

} // namespace UnmanagedSites
