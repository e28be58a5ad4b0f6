#pragma once

#include "VintoraCore/Records/Domain.h"

#include <QList>
#include <QString>

#include <optional>

// How the commands find a site in the site list: by exact, case-sensitive name, first match first.
namespace Commands {

std::optional<Domain> siteNamed(const QList<Domain>& sites, const QString& name);
bool isListed(const QList<Domain>& sites, const QString& name);
// Prints "Error: Host '<name>' not found." and returns 1.
int hostNotFound(const QString& name);

} // namespace Commands
