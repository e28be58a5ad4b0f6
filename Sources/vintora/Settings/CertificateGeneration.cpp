#include "vintora/Settings/CertificateGeneration.h"

#include "VintoraCore/Certificates/SSLCManager.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Sites/AccountSites.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Sites/WriteRoutes.h"

#include <memory>
#include <optional>

CertificateServices CertificateServices::live()
{
    return {
        .lockSites = [] { return std::make_unique<SitesLock>(); },
        .readSites = [] { return ConfigFileManager::shared().parseDomains(); },
        .generate =
            [](const QStringList& names) {
                const auto certificate = SSLCManager::shared().generateServerCert(names);
                return std::pair{certificate.certPath, certificate.keyPath};
            },
        .storePaths =
            [](const QString& certificate, const QString& key) {
                ConfigStore::shared().update([&](AppConfiguration& config) { config.sslCertPath = certificate; });
                ConfigStore::shared().update([&](AppConfiguration& config) { config.sslKeyPath = key; });
            },
        .save =
            [](const QList<Domain>& domains, const std::function<void(const Error&)>& notice) {
                ConfigFileManager::shared().save(domains,
                                                 {.restart = true, .authoritative = false, .syncWarning = notice});
            },
    };
}

SaveNotices saveWithNotices(const std::function<void(const std::function<void(const Error&)>&)>& save)
{
    SaveNotices notices;
    save([&](const Error& warning) {
        const bool notLive = dynamic_cast<const AccountSites::AdminUpdateNeeded*>(&warning)
                             || dynamic_cast<const SavedNotLive*>(&warning);
        if (notLive)
            notices.notLive = warning.message();
        else if (!notices.syncFailure)
            notices.syncFailure = warning.message();
    });
    return notices;
}

StripMessage generateCertificates(const CertificateServices& services)
{
    try {
        const auto lock = services.lockSites();
        const QList<Domain> sites = services.readSites();
        QStringList names;
        for (const Domain& site : sites)
            names += site.hostNames();
        const auto [certificate, key] = services.generate(names);
        services.storePaths(certificate, key);
        const SaveNotices notices = saveWithNotices([&](const auto& report) { services.save(sites, report); });
        if (notices.syncFailure)
            return {QStringLiteral("Error: ") + *notices.syncFailure, true};
        if (notices.notLive)
            return {QStringLiteral("Certs Generated. ") + *notices.notLive};
        return {QStringLiteral("Certs Generated & Apache Restarted!")};
    } catch (const Error& error) {
        return {QStringLiteral("Error: ") + error.message(), true};
    }
}
