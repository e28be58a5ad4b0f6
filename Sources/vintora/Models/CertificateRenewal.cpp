#include "vintora/Models/CertificateRenewal.h"

#include "VintoraCore/Certificates/SSLCManager.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/Error.h"

CertificateRenewal CertificateRenewal::live()
{
    return {.authorityInstalled =
                [] {
                    SSLCManager& manager = SSLCManager::shared();
                    if (!manager.isCAInstalled())
                        manager.checkStatus();
                    return manager.isCAInstalled();
                },
            .sites = [] { return ConfigFileManager::shared().parseDomains(); },
            .generate = [](const QStringList& names) { SSLCManager::shared().generateServerCert(names); }};
}

QCoro::Task<> regenerateCertificate(Dialogs* dialogs, CertificateRenewal renewal)
{
    struct Result {
        bool authority = false;
        std::optional<QString> failure;
    };
    const Result result = co_await background([renewal]() -> Result {
        if (!renewal.authorityInstalled())
            return {};
        QStringList names;
        for (const Domain& site : renewal.sites())
            names += site.hostNames();
        try {
            renewal.generate(names);
        } catch (const std::exception& failure) {
            return {.authority = true, .failure = messageOf(failure)};
        }
        return {.authority = true};
    });
    if (!result.authority)
        co_await dialogs->fail(QStringLiteral("The local certificate authority is not installed. See Settings → SSL."));
    else if (result.failure)
        co_await dialogs->fail(QStringLiteral("The HTTPS certificate could not be updated: ") + *result.failure);
}
