#pragma once

#include "VintoraCore/Apache/ExistingSites.h"
#include "VintoraCore/Records/Domain.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The live answers about the sites that Apache serves outside Vintora's block, for the command table.
namespace UnmanagedSites {

// The sites of the configuration that Apache really loads, following its Include lines.
QList<ExistingSite> current();
// The first listed site whose host names clash with `site`'s.
std::optional<Domain> clashingSite(const ExistingSite& site, const QList<Domain>& sites);
// The message when one of `names` is served by one of `unmanaged` already.
std::optional<QString> clashProblem(const QStringList& names, const QList<ExistingSite>& unmanaged);
std::optional<QString> everyAccountNote(const ExistingSite& site);
// Why `site` cannot be imported next to `sites`; nothing when it can.
std::optional<QString> importProblem(const ExistingSite& site, const QList<Domain>& sites);
// Imports `chosen`, saving the list through `save`, and returns the sites it created.
QList<Domain> import(const QList<ExistingSite>& chosen, const QList<Domain>& sites,
                     const std::function<void(const QList<Domain>&)>& save);

} // namespace UnmanagedSites
