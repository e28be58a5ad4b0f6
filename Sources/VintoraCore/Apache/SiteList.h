#pragma once

#include "VintoraCore/Records/Domain.h"

#include <QList>
#include <QSet>
#include <QString>

// The site list, read back from the managed block of the vhosts file: every port-80 virtual host there with a
// ServerName and a quoted DocumentRoot is one site, and an HTTPS host of the same name makes it an SSL site.
// Nothing outside the block is read.
namespace SiteList {

// The sites of a vhosts text in file order, with new ids and none pinned. The first block of a name wins.
QList<Domain> parseDomains(const QString& text);

// The sites of the vhosts file at `path`, pinned when `pinnedNames` holds their normalised name. A file that is
// missing or cannot be read gives no sites; one that is not UTF-8 is read as Latin-1.
QList<Domain> readDomains(const QString& path, const QSet<QString>& pinnedNames);

} // namespace SiteList
