/*
 * Builds shell text and runs nothing: scaffoldCommand picks a branch by the scaffold's kind and
 * returns one line for the caller to execute. The Composer branches go through inScratchFolder,
 * while the Joomla script makes its own temporary folder. The release address comes from the
 * Setting, whose default calls joomlaReleasesAddress, so the environment variable is read when a
 * Setting is built without one.
 */
#include "VintoraCore/Templates/ProjectInstaller.h"

#include "VintoraCore/Setup/ComposerPlatform.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Support/Quoting.h"

#include <QRegularExpression>
#include <QUrl>

namespace ProjectInstaller {
namespace {

// The address stands in the script bare, so it may hold no character that the shell would read.
bool isPlainAddress(const QString& address)
{
    static const QRegularExpression plain(
        QStringLiteral("\\Ahttps?://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~/-]*)?\\z"));
    if (!plain.match(address).hasMatch())
        return false;
    const QUrl url(address);
    const QString host = url.host();
    return url.scheme() == u"https" || host == u"localhost" || host == u"127.0.0.1";
}

QString joomlaScript(const QString& releases, const QString& path)
{
    return "set -e; tag=$(curl -fsSLI -o /dev/null -w '%{url_effective}' " + releases
           + "/latest); tag=${tag##*/}; "
             "case \"$tag\" in [0-9]*.[0-9]*.[0-9]*) ;; *) echo \"Unexpected Joomla release tag: $tag\" >&2; exit 1;; "
             "esac; "
             "tmp=$(mktemp -d); trap 'rm -rf \"$tmp\"' EXIT; "
             "curl -fsSL -o \"$tmp/joomla.zip\" \""
           + releases
           + "/download/$tag/Joomla_$tag-Stable-Full_Package.zip\"; "
             "unzip -q \"$tmp/joomla.zip\" -d "
           + shellQuoted(path);
}

// Composer's create-project downloads into vendor/composer under the folder it is started in before it moves to the
// project, and fails where that folder is not writable: the app starts in "/", vnta wherever its user is.
QString inScratchFolder(const QString& line)
{
    return "tmp=$(mktemp -d) && trap 'rm -rf \"$tmp\"' EXIT && cd \"$tmp\" && " + line;
}

} // namespace

QString joomlaReleasesAddress()
{
    const QString chosen = qEnvironmentVariable("VINTORA_JOOMLA_RELEASES");
    // An unset variable reads as empty text, fails the test and leads to the official page. One
    // trailing slash is cut because the script appends /latest and /download itself.
    if (isPlainAddress(chosen))
        return chosen.endsWith(u'/') ? chosen.chopped(1) : chosen;
    return officialJoomlaReleases;
}

std::optional<QString> scaffoldCommand(const Scaffold& scaffold, const QString& path,
                                       const std::optional<PHPVersion>& php, const Setting& setting)
{
    const auto composer = [&](const QString& package) {
        // Without a chosen PHP, Composer runs as the shell finds it, so a missing Homebrew prefix
        // matters only below.
        if (!php)
            return inScratchFolder("composer create-project --no-interaction " + shellQuoted(package) + u' '
                                   + shellQuoted(path));
        if (!setting.prefix)
            throw BrewManager::NotInstalled();
        return inScratchFolder(
            ComposerPlatform::createProjectCommand(package, path, *php, *setting.prefix, setting.isExecutable));
    };
    switch (scaffold.kind) {
    case Scaffold::Kind::none:
        return std::nullopt;
    case Scaffold::Kind::wordPress:
        return "wp core download --path=" + shellQuoted(path);
    case Scaffold::Kind::drupal:
        return composer(QStringLiteral("drupal/recommended-project"));
    case Scaffold::Kind::composerCreateProject:
        return composer(scaffold.package);
    case Scaffold::Kind::joomla:
        return joomlaScript(setting.joomlaReleases, path);
    }
    return std::nullopt;
}

} // namespace ProjectInstaller
