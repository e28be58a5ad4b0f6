#pragma once

#include "VintoraCore/Records/PHPCatalog.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Which PHP version a new site gets, and whether Apache runs PHP as a module.
namespace NewSitePHP {

// Nothing unless Apache serves PHP through PHP-FPM: the stored default when the catalog has it, else, while Apache
// loads no PHP module, the first catalog entry that is installed.
std::optional<QString> version(const std::optional<QString>& stored, const QList<PHPVersion>& catalog,
                               const QSet<QString>& installed, const std::optional<QString>& httpdConf,
                               bool supportsFPM);
// Some uncommented LoadModule line of three words loads a module whose name begins with "php".
bool hasApacheModule(const QString& httpdConf);
// Homebrew's httpd.conf; nothing without Homebrew or when it cannot be read.
std::optional<QString> liveHttpdConf();
// `version` of this Mac's configuration, Homebrew and catalog.
std::optional<QString> current();

} // namespace NewSitePHP

// The warning for Homebrew on an Intel Mac.
namespace IntelNotice {

std::optional<QString> text(const std::optional<QString>& brewPrefix, const QString& machine);

} // namespace IntelNotice
