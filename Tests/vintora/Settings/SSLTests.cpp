#include "Kit/FileLocks.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Sites/AccountSites.h"
#include "vintora/Settings/CertificateGeneration.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

// The sites, the certificate made for them and the save, each of which may fail or report.
struct Certificates {
    std::optional<QString> generationFailure;
    std::function<void(const std::function<void(const Error&)>&)> onSave = [](const auto&) {};
    QStringList names;
    QStringList stored;
    int saves = 0;
    TemporaryFolder home;
    // Whether another program would wait for the site list at the read, the generation and the save.
    QList<bool> lockedWhile;

    bool locked() const { return lockedElsewhere(home.file("sites.lock")); }

    CertificateServices services()
    {
        return {.lockSites = [this] { return std::make_unique<SitesLock>(home.file("sites.lock")); },
                .readSites =
                    [this] {
                        lockedWhile.append(locked());
                        Domain shop;
                        shop.name = "shop.test";
                        shop.aliases = "www.shop.test";
                        return QList{shop};
                    },
                .generate =
                    [this](const QStringList& wanted) {
                        lockedWhile.append(locked());
                        names = wanted;
                        if (generationFailure)
                            throw Error(*generationFailure);
                        return std::pair{QString("/ssl/server.crt"), QString("/ssl/server.key")};
                    },
                .storePaths = [this](const QString& cert, const QString& key) { stored = {cert, key}; },
                .save =
                    [this](const QList<Domain>&, const std::function<void(const Error&)>& notice) {
                        lockedWhile.append(locked());
                        ++saves;
                        onSave(notice);
                    }};
    }
};

} // namespace

TEST(CertificateGeneration, SaysWhetherTheSitesWentLive)
{
    struct Case {
        const char* name;
        std::optional<QString> generationFailure;
        std::function<void(const std::function<void(const Error&)>&)> onSave;
        StripMessage message;
    };
    const auto quiet = [](const auto&) {};
    for (const auto& [name, generationFailure, onSave, message] : {
             Case{"restarted", {}, quiet, {"Certs Generated & Apache Restarted!"}},
             Case{"stored but not live",
                  {},
                  [](const auto& notice) { notice(AccountSites::AdminUpdateNeeded()); },
                  {"Certs Generated. " + AccountSites::AdminUpdateNeeded().message()}},
             Case{"a pool that did not sync",
                  {},
                  [](const auto& notice) { notice(Error("php-fpm did not reload")); },
                  {"Error: php-fpm did not reload", true}},
             Case{"the save failed",
                  {},
                  [](const auto&) { throw Error("Apache did not restart"); },
                  {"Error: Apache did not restart", true}},
             Case{"mkcert failed", QString("Command failed: mkcert"), quiet, {"Error: Command failed: mkcert", true}},
         }) {
        SCOPED_TRACE(name);
        Certificates certificates{.generationFailure = generationFailure, .onSave = onSave};
        EXPECT_EQ(generateCertificates(certificates.services()), message);
        EXPECT_THAT(certificates.names, ElementsAre("shop.test", "www.shop.test"));
        EXPECT_EQ(certificates.saves, generationFailure ? 0 : 1);
    }
}

TEST(CertificateGeneration, HoldsTheSiteListFromItsReadToTheEndOfItsSave)
{
    Certificates certificates;
    generateCertificates(certificates.services());
    EXPECT_EQ(certificates.lockedWhile, QList<bool>({true, true, true}));
    EXPECT_FALSE(certificates.locked());
}
