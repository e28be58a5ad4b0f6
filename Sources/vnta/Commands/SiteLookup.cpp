#include "vnta/Commands/SiteLookup.h"

#include "vnta/Output.h"

#include <algorithm>

namespace Commands {

std::optional<Domain> siteNamed(const QList<Domain>& sites, const QString& name)
{
    const auto site = std::ranges::find(sites, name, &Domain::name);
    return site == sites.end() ? std::nullopt : std::optional(*site);
}

bool isListed(const QList<Domain>& sites, const QString& name)
{
    return std::ranges::find(sites, name, &Domain::name) != sites.end();
}

int hostNotFound(const QString& name)
{
    return sayError("Host '" + name + "' not found.");
}

} // namespace Commands
