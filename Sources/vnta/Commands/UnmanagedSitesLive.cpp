#include "vnta/Commands/UnmanagedSite.h"
#include "vnta/Commands/Unwired.h"

// Reading Apache's own configuration for the hosts outside Vintora's block, and the review and rewrite of an
// import, belong to the Apache layer; until it offers them, the commands that need them stop here.

namespace UnmanagedSites {

QList<UnmanagedSite> current()
{
    notInThisVersion(QStringLiteral("Reading the sites that Apache serves outside Vintora"));
}

std::optional<Domain> clashingSite(const UnmanagedSite&, const QList<Domain>&)
{
    notInThisVersion(QStringLiteral("Comparing Apache's other sites with Vintora's"));
}

std::optional<QString> clashProblem(const QStringList&, const QList<UnmanagedSite>&)
{
    notInThisVersion(QStringLiteral("Comparing Apache's other sites with Vintora's"));
}

std::optional<QString> everyAccountNote(const UnmanagedSite&)
{
    notInThisVersion(QStringLiteral("Reading the every-account site list"));
}

std::optional<QString> importProblem(const UnmanagedSite&, const QList<Domain>&)
{
    notInThisVersion(QStringLiteral("Reviewing a site for import"));
}

QList<Domain> import(const QList<UnmanagedSite>&, const QList<Domain>&,
                     const std::function<void(const QList<Domain>&)>&)
{
    notInThisVersion(QStringLiteral("Importing a site that Apache serves outside Vintora"));
}

} // namespace UnmanagedSites
