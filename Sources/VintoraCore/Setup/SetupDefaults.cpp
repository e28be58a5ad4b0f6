#include "VintoraCore/Setup/SetupDefaults.h"

#include "VintoraCore/Apache/ApacheConfigReading.h"
#include "VintoraCore/Apache/VhostRenderer.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Support/BrewManager.h"

#include <algorithm>

namespace NewSitePHP {

std::optional<QString> version(const std::optional<QString>& stored, const QList<PHPVersion>& catalog,
                               const QSet<QString>& installed, const std::optional<QString>& httpdConf,
                               bool supportsFPM)
{
    if (!supportsFPM)
        return std::nullopt;
    if (stored && std::ranges::find(catalog, *stored, &PHPVersion::version) != catalog.end())
        return stored;
    if (httpdConf && !hasApacheModule(*httpdConf)) {
        for (const PHPVersion& php : catalog)
            if (installed.contains(php.formulaName()))
                return php.version;
    }
    return std::nullopt;
}

bool hasApacheModule(const QString& httpdConf)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\v\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    for (const QString& line : httpdConf.split(lineBreaks, Qt::SkipEmptyParts)) {
        const QStringList words = line.split(blanks, Qt::SkipEmptyParts);
        if (words.size() >= 3 && words.at(0).compare(QStringLiteral("loadmodule"), Qt::CaseInsensitive) == 0
            && words.at(1).startsWith(QStringLiteral("php")))
            return true;
    }
    return false;
}

std::optional<QString> liveHttpdConf()
{
    const auto prefix = BrewManager::shared().prefix();
    if (!prefix)
        return std::nullopt;
    return ApacheBaseConfig::readUtf8(*prefix + QStringLiteral("/etc/httpd/httpd.conf"));
}

std::optional<QString> current()
{
    const AppConfiguration config = ConfigStore::shared().config();
    QSet<QString> installed;
    try {
        installed = BrewManager::shared().installedFormulae();
    } catch (const Error&) {
        // Nothing counts as installed, so only a stored default can be offered.
        installed.clear();
    }
    return version(config.defaultPHPVersion, PHPCatalog::load(), installed, liveHttpdConf(),
                   VhostSettings::supportsFPM(config, BrewManager::shared().prefix()));
}

} // namespace NewSitePHP

namespace IntelNotice {

std::optional<QString> text(const std::optional<QString>& brewPrefix, const QString& machine)
{
    const bool intel = brewPrefix ? *brewPrefix == u"/usr/local" : machine == u"x86_64";
    if (!intel)
        return std::nullopt;
    return QStringLiteral("Intel Mac: Homebrew no longer builds new packages for Intel, so many of these are compiled "
                          "on this Mac. That can take hours, and a package may fail to build.");
}

} // namespace IntelNotice
