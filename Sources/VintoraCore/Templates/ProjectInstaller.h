#pragma once

#include "VintoraCore/Records/PHPCatalog.h"
#include "VintoraCore/Templates/SiteTemplate.h"

#include <QString>

#include <functional>
#include <optional>

// The command lines that fill an empty project folder. Each runs in the folder, or in a temporary folder that it
// removes itself; every path and name on them is quoted for the shell.
namespace ProjectInstaller {

// Where Joomla's releases are listed: the page whose "/latest" redirects to the newest release tag, and under whose
// "/download/<tag>/" each release's files are served.
inline const QString officialJoomlaReleases = QStringLiteral("https://github.com/joomla/joomla-cms/releases");
// The official page, unless VINTORA_JOOMLA_RELEASES names another one, for a Mac that installs from a mirror of
// its own: an https:// address, or an http:// one on this Mac, made of letters, digits and "-._~/:" only.
QString joomlaReleasesAddress();

struct Setting {
    // The Homebrew prefix; nothing without Homebrew.
    std::optional<QString> prefix;
    std::function<bool(const QString& path)> isExecutable;
    QString joomlaReleases = joomlaReleasesAddress();
};

// The installer's command line for a project in `path`, where `php` is the PHP the site gets; nothing for a scaffold
// that installs nothing. Throws `BrewManager::NotInstalled` when Composer must run under the site's PHP and there is
// no Homebrew.
std::optional<QString> scaffoldCommand(const Scaffold& scaffold, const QString& path,
                                       const std::optional<PHPVersion>& php, const Setting& setting);

} // namespace ProjectInstaller
