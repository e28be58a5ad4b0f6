#include "VintoraCore/Support/Error.h"
#include "vintora/Kit/AwaitTask.h"
#include "vintora/Models/SiteImportModel.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

ExistingSite site(const QString& name, int line, bool ssl = false, bool php = false)
{
    ExistingSite found;
    found.name = name;
    found.documentRoot = "/Users/alice/Sites/" + name;
    found.ports = ssl ? QStringList{"80", "443"} : QStringList{"80"};
    found.locations = {{"/opt/homebrew/etc/httpd/extra/httpd-vhosts.conf", line}};
    found.needsPHP = php;
    return found;
}

// Apache's unmanaged sites, the managed list on disk, and an import that may fail.
struct Mac {
    QList<ExistingSite> unmanaged{site("shop.test", 10), site("blog.test", 20), site("legacy.test", 30)};
    QList<Domain> onDisk;
    std::optional<QString> failure;
    // The failed import's restoring save failed as well, so the chosen sites are still listed.
    bool restoreFails = false;
    QList<QStringList> imports;

    SiteImportServices services()
    {
        return {.scan = [this] { return unmanaged; },
                .problem = [](const ExistingSite& found, const QList<Domain>&) -> std::optional<QString> {
                    if (found.name == "legacy.test")
                        return "It uses a <Location> section.";
                    return std::nullopt;
                },
                .readSites = [this] { return onDisk; },
                .import =
                    [this](const QList<ExistingSite>& chosen) {
                        QStringList names;
                        QList<Domain> added;
                        for (const ExistingSite& found : chosen) {
                            names.append(found.name);
                            Domain domain;
                            domain.name = found.name;
                            added.append(domain);
                        }
                        imports.append(names);
                        if (failure) {
                            if (restoreFails)
                                onDisk += added;
                            throw Error(*failure);
                        }
                        onDisk += added;
                        return added;
                    }};
    }
};

QCoro::Task<bool> succeeded(QCoro::Task<std::optional<QList<Domain>>> task)
{
    co_return (co_await std::move(task)).has_value();
}

} // namespace

TEST(SiteImportModel, TicksOnlyANamedSiteThatCanBeTakenOver)
{
    Mac mac;
    SiteImportModel review({}, std::nullopt, mac.services());
    EXPECT_TRUE(review.selected().isEmpty());
    EXPECT_EQ(review.importTitle(), "Import Site");
    EXPECT_EQ(review.importHelp(), "Tick the sites to import first.");

    SiteImportModel named({}, QString("shop.test"), mac.services());
    ASSERT_EQ(named.selected().size(), 1);
    EXPECT_TRUE(named.importHelp().isEmpty());
    named.choose(mac.unmanaged[1], true);
    EXPECT_EQ(named.importTitle(), "Import 2 Sites");

    SiteImportModel refused({}, QString("legacy.test"), mac.services());
    EXPECT_TRUE(refused.selected().isEmpty());
}

TEST(SiteImportModel, SaysWhatEachSiteBecomes)
{
    EXPECT_EQ(importStatusLine(site("a.test", 1, true, true), std::nullopt),
              "HTTP and HTTPS. PHP runs with Vintora's PHP settings.");
    EXPECT_EQ(importStatusLine(site("a.test", 1), std::nullopt), "HTTP");
    EXPECT_EQ(importStatusLine(site("a.test", 1), QString("It uses a <Location> section.")),
              "Stays as it is. It uses a <Location> section.");
}

TEST(SiteImportModel, ImportsTheTickedSitesAndReportsAFailureAsItEnded)
{
    struct Case {
        const char* name;
        std::optional<QString> failure;
        bool restoreFails;
        std::optional<QString> message;
    };
    for (const auto& [name, failure, restoreFails, message] : {
             Case{"success", {}, false, {}},
             Case{"a failure without a final period", "Apache did not restart", false,
                  "Apache did not restart. Nothing was imported."},
             Case{"a failure with one", "Apache did not restart.", false,
                  "Apache did not restart. Nothing was imported."},
             Case{"the old list could not be put back", "Apache did not restart.", true,
                  "Apache did not restart. The previous site list could not be put back; check your sites."},
         }) {
        SCOPED_TRACE(name);
        Mac mac{.failure = failure, .restoreFails = restoreFails};
        SiteImportModel model({}, QString("shop.test"), mac.services());
        model.choose(mac.unmanaged[1], true);
        EXPECT_EQ(awaitTask(succeeded(model.runImport())), !failure);
        EXPECT_THAT(mac.imports, ElementsAre(QStringList{"shop.test", "blog.test"}));
        EXPECT_EQ(model.errorMessage(), message);
        EXPECT_FALSE(model.importing());
    }
}

TEST(SiteImportModel, AFailureRescansAndKeepsOnlyTicksThatStillExist)
{
    Mac mac{.failure = "The vhosts file changed since it was read."};
    SiteImportModel model({}, QString("shop.test"), mac.services());
    model.choose(mac.unmanaged[1], true);
    mac.unmanaged[0].locations[0].line = 12;
    EXPECT_FALSE(awaitTask(succeeded(model.runImport())));
    ASSERT_EQ(model.selected().size(), 1);
    EXPECT_EQ(model.selected()[0].name, "blog.test");
}
