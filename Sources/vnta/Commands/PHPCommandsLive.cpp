#include "VintoraCore/Apache/VhostRenderer.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Support/ConfigText.h"
#include "vnta/Commands/Commands.h"
#include "vnta/Commands/PHPCommands.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

std::optional<QString> homebrewHttpdConf()
{
    const auto prefix = BrewManager::shared().prefix();
    if (!prefix)
        return std::nullopt;
    const QString path = *prefix + QStringLiteral("/etc/httpd/httpd.conf");
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    try {
        return ConfigText::read(path).text;
    } catch (const Error&) {
        // An httpd.conf that cannot be read says nothing about its modules, so no warning is given for it.
        return std::nullopt;
    }
}

// An active "LoadModule php..." line, whatever the module's version; a commented-out one starts with "#".
bool loadsPHPModule(const QString& httpdConf)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    for (const QStringView line : QStringView(httpdConf).split(u'\n')) {
        const QStringList words = line.toString().split(blanks, Qt::SkipEmptyParts);
        if (words.size() >= 3 && words[0].compare(u"loadmodule", Qt::CaseInsensitive) == 0
            && words[1].startsWith(u"php"))
            return true;
    }
    return false;
}

} // namespace

SitePHP SitePHP::live()
{
    return {
        .phpCatalog = [] { return PHPCatalog::load(); },
        .isInstalled = [](const QString& formula) { return BrewManager::shared().isInstalled(formula); },
        .supportsFPM =
            [] { return VhostSettings::supportsFPM(ConfigStore::shared().config(), BrewManager::shared().prefix()); },
        .httpdConf = homebrewHttpdConf,
        .hasApacheModule = loadsPHPModule,
        .lockSites = [] { return std::make_unique<SitesLock>(); },
        .sites = [] { return ConfigFileManager::shared().parseDomains(); },
        .environments = &EnvironmentStore::shared(),
        .save = [](const QList<Domain>& sites) { ConfigFileManager::shared().save(sites, {.restart = true}); },
        // The project's Composer pin is left as it is until the core can re-pin it with the site's PHP.
        .followComposerPin = [](const QString&, const std::optional<QString>&) -> std::optional<QString> {
            return std::nullopt;
        },
    };
}

OpcacheSizes OpcacheSizes::live()
{
    const PHPOpcache& opcache = PHPOpcache::shared();
    return {
        .versions = [&] { return opcache.versions(); },
        .recommendedMB = [&] { return opcache.recommendedMB(); },
        .apply = [&](const PHPOpcache::Restart& restart) { return opcache.apply(restart); },
        .remove = [&](const PHPOpcache::Restart& restart) { return opcache.remove(restart); },
        .restartApache = [] { ConfigFileManager::shared().restartApache(); },
    };
}

namespace Commands {

int php(const Invocation& invocation)
{
    return php(invocation, SitePHP::live());
}

int opcache(const Invocation& invocation)
{
    return opcache(invocation, OpcacheSizes::live());
}

} // namespace Commands
