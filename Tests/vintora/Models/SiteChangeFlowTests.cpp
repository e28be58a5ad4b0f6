#include "vintora/Models/SiteChangeFlow.h"

#include "Kit/Sites.h"
#include "Kit/StoredSites.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/PHP/FPMError.h"
#include "vintora/Kit/AwaitTask.h"

#include <gmock/gmock.h>

namespace {

struct Fixture {
    TemporaryFolder folder;
    EnvironmentStore store{folder.file("environments.json")};
    StoredSites files;
    SiteSaves saves{files};
    QStringList pinMoves;

    SiteChangeServices services()
    {
        return {.environments = {.store = &store,
                                 .catalog = [] { return QList<PHPVersion>{{"8.2", "php@8.2"}}; },
                                 .isInstalled = [](const QString&) { return true; },
                                 .resyncPools = [] {}},
                .install = [](Recipe) -> QCoro::Task<SiteEnvironmentApplier::InstallResult> {
                    co_return SiteEnvironmentApplier::InstallResult{.succeeded = true};
                },
                .supportsFPM = [] { return true; },
                .followComposer =
                    [this](const QString& docroot, const std::optional<QString>& version) {
                        composerAsked.append(docroot + "@" + version.value_or("apache"));
                        return composerReport;
                    },
                .editing = {.movePin = [this](const QString& from, const QString& to) {
                    pinMoves.append(from + ">" + to);
                }}};
    }

    QStringList composerAsked;
    std::optional<ComposerPlatform::PinReport> composerReport;
};

} // namespace

TEST(SiteChangeFlow, ARenameTakesThePHPSettingsAndThePinAlong)
{
    Fixture f;
    const Domain shop{.name = "shop.test", .path = "/Users/alice/Sites/shop"};
    f.files.onDisk = {shop};
    f.store.set({.phpVersion = "8.2"}, "shop.test");
    Domain renamed = shop;
    renamed.name = "store.test";
    const SiteChangeResult result = awaitTask(saveSiteChange(
        &f.saves, {.original = shop, .site = renamed, .environment = SiteEnvironment{.phpVersion = "8.2"}},
        f.services()));
    EXPECT_EQ(result.message, std::nullopt);
    EXPECT_EQ(namesOf(f.files.onDisk), QStringList{"store.test"});
    EXPECT_EQ(f.store.all().keys(), QStringList{"store.test"});
    EXPECT_EQ(f.pinMoves, QStringList{"shop.test>store.test"});
}

TEST(SiteChangeFlow, AFailedSaveSaysItWasRolledBackAndPutsTheListBack)
{
    Fixture f;
    const Domain shop{.name = "shop.test", .path = "/Users/alice/Sites/shop"};
    f.files.onDisk = {shop};
    f.store.set({.phpVersion = "8.2"}, "shop.test");
    f.files.failures = 1;
    Domain renamed = shop;
    renamed.name = "store.test";
    const SiteChangeResult result = awaitTask(saveSiteChange(
        &f.saves, {.original = shop, .site = renamed, .environment = SiteEnvironment{.phpVersion = "8.2"}},
        f.services()));
    ASSERT_TRUE(result.message);
    EXPECT_THAT(result.message->toStdString(), testing::HasSubstr("Apache refused the new list."));
    EXPECT_THAT(result.message->toStdString(), testing::EndsWith("\n\nThe site and PHP settings were rolled back."));
    EXPECT_EQ(namesOf(f.files.onDisk), QStringList{"shop.test"});
    EXPECT_EQ(f.store.all().keys(), QStringList{"shop.test"});
    EXPECT_EQ(f.pinMoves, (QStringList{"shop.test>store.test", "store.test>shop.test"}));
}

TEST(SiteChangeFlow, ANewSiteWithoutPHPIsAPlainSave)
{
    Fixture f;
    f.files.onDisk = {Domain{.name = "shop.test", .path = "/a"}};
    const SiteChangeResult result =
        awaitTask(saveSiteChange(&f.saves, {.site = Domain{.name = "blog.test", .path = "/b"}}, f.services()));
    ASSERT_TRUE(result.outcome);
    EXPECT_TRUE(result.outcome->saved);
    EXPECT_EQ(namesOf(f.files.onDisk), (QStringList{"shop.test", "blog.test"}));
    EXPECT_TRUE(f.store.all().isEmpty());
}

TEST(SiteChangeFlow, TakingAChangeBackPutsTheSiteAsItWasAndKeepsTheOthers)
{
    const Domain other{.name = "other.test", .path = "/Sites/other"};
    const Domain before{.name = "shop.test", .path = "/Sites/shop"};
    Domain renamed = before;
    renamed.name = "store.test";
    struct Case {
        const char* name;
        SiteChangeRequest request;
        QList<Domain> onDisk;
        QStringList expected;
    };
    for (const auto& [name, request, onDisk, expected] : {
             Case{"a rename", {.original = before, .site = renamed}, {other, renamed}, {"other.test", "shop.test"}},
             Case{"a new site", {.site = before}, {other, before}, {"other.test"}},
             // Nothing left is still a list to write.
             Case{"the only new site", {.site = before}, {before}, {}},
         }) {
        SCOPED_TRACE(name);
        const SiteChange undo = undoSiteChange(request, {});
        EXPECT_TRUE(undo.authoritative);
        EXPECT_EQ(namesOf(undo.apply(onDisk)), expected);
    }
}

TEST(SiteChangeFlow, WhatTheFailedSaveWroteDecidesTheRollback)
{
    const Domain shop{.name = "shop.test", .path = "/Users/alice/Sites/shop"};
    Domain moved = shop;
    moved.path = "/Users/alice/Sites/shop/public";
    struct Case {
        const char* name;
        std::optional<FPMError> syncFailure;
        std::exception_ptr refusal;
        const char* messageStart;
        QString onDisk;
        int saves;
    };
    for (const auto& [name, syncFailure, refusal, messageStart, onDisk, saves] : {
             // The site's own 8.2 is fine: its change stands and the user is told about the other version.
             Case{"another version's pool", FPMError::failedVersions({{"7.4", "no such binary"}}), nullptr,
                  "The site was saved, but PHP-FPM could not be updated for another PHP version", moved.path, 1},
             Case{"its own version's pool", FPMError::failedVersions({{"8.2", "no such binary"}}), nullptr,
                  "PHP 8.2: no such binary", shop.path, 2},
             // Nothing to put back, so no second save with its password prompt and restart.
             Case{"a save that wrote nothing", std::nullopt,
                  std::make_exception_ptr(Error("Nothing was saved: x", Error::Written::nothing)),
                  "Nothing was saved: x", shop.path, 1},
         }) {
        SCOPED_TRACE(name);
        Fixture f;
        f.files.onDisk = {shop};
        f.files.syncFailure = syncFailure ? std::make_exception_ptr(*syncFailure) : nullptr;
        if (refusal) {
            f.files.refusal = refusal;
            f.files.failures = 1;
        }
        const SiteChangeResult result = awaitTask(saveSiteChange(
            &f.saves, {.original = shop, .site = moved, .environment = SiteEnvironment{.phpVersion = "8.2"}},
            f.services()));
        ASSERT_TRUE(result.message);
        EXPECT_THAT(result.message->toStdString(), testing::StartsWith(messageStart));
        EXPECT_EQ(f.files.onDisk.value(0).path, onDisk);
        EXPECT_EQ(f.files.saves, saves);
    }
}

TEST(SiteChangeFlow, AStandingPHPSaveTellsTheComposerPinAndThenTheCertificate)
{
    const Domain shop{.name = "shop.test", .path = "/Users/alice/Sites/shop"};
    for (const bool needsAttention : {true, false}) {
        SCOPED_TRACE(needsAttention);
        Fixture f;
        f.files.onDisk = {shop};
        f.files.certificateFailure = "The HTTPS certificate could not be updated: mkcert failed";
        f.composerReport = ComposerPlatform::PinReport{"composer.json still pins PHP 8.1", needsAttention};
        const SiteChangeResult result = awaitTask(saveSiteChange(
            &f.saves, {.original = shop, .site = shop, .environment = SiteEnvironment{.phpVersion = "8.3"}},
            f.services()));
        EXPECT_EQ(f.composerAsked, QStringList{"/Users/alice/Sites/shop@8.3"});
        EXPECT_EQ(result.message, needsAttention ? "composer.json still pins PHP 8.1\n\nThe HTTPS certificate could "
                                                   "not be updated: mkcert failed"
                                                 : "The HTTPS certificate could not be updated: mkcert failed");
        // Told once, in the message.
        ASSERT_TRUE(result.outcome);
        EXPECT_TRUE(result.outcome->saved);
        EXPECT_EQ(result.outcome->certificateWarning, std::nullopt);
    }
}

TEST(SiteChangeFlow, EditingASiteThatWentAwayMeanwhileSavesNothing)
{
    Fixture f;
    f.files.onDisk = {Domain{.name = "blog.test", .path = "/b"}};
    const Domain shop{.name = "shop.test", .path = "/Users/alice/Sites/shop"};
    Domain renamed = shop;
    renamed.name = "store.test";
    const SiteChangeResult result = awaitTask(saveSiteChange(
        &f.saves, {.original = shop, .site = renamed, .environment = SiteEnvironment{.phpVersion = "8.2"}},
        f.services()));
    EXPECT_EQ(result.outcome, std::nullopt);
    EXPECT_EQ(result.message, std::nullopt);
    EXPECT_EQ(f.files.saves, 0);
    EXPECT_TRUE(f.store.all().isEmpty());
    EXPECT_TRUE(f.pinMoves.isEmpty());
}

TEST(SiteChangeFlow, ANewSiteIsCheckedAgainstTheListAsItIsWhenTheSaveStarts)
{
    // The form was filled in against a list without shop.test; vnta added it, or a host outside the list took the
    // name, before the save began.
    struct Case {
        const char* what;
        QList<Domain> onDisk;
        std::optional<QString> clash;
        std::optional<SiteEnvironment> environment;
        QString refusal;
    };
    const Domain theirs{.name = "shop.test", .path = "/Users/alice/Sites/theirs"};
    const QString clash = "shop.test is served by /etc/apache2/other/shop.conf:1 already. Choose another name.";
    for (const auto& [what, onDisk, clashing, environment, refusal] :
         {Case{"added by vnta", {theirs}, {}, {}, "A site named shop.test already exists."},
          Case{"added by vnta, with PHP",
               {theirs},
               {},
               SiteEnvironment{.phpVersion = "8.2"},
               "A site named shop.test already exists."},
          Case{"served outside the list", {}, clash, {}, clash}}) {
        SCOPED_TRACE(what);
        Fixture f;
        f.files.onDisk = onDisk;
        SiteChangeServices services = f.services();
        services.adding.clash = [clashing](const QString&) { return clashing; };
        const SiteChangeResult result = awaitTask(saveSiteChange(
            &f.saves, {.site = {.name = "shop.test", .path = "/Users/alice/Sites/shop"}, .environment = environment},
            services));
        const QString said =
            result.outcome && result.outcome->failure ? *result.outcome->failure : result.message.value_or(QString());
        EXPECT_TRUE(said.startsWith(refusal)) << said.toStdString();
        EXPECT_EQ(f.files.saves, 0);
        EXPECT_EQ(f.files.onDisk, onDisk);
        EXPECT_TRUE(f.store.all().isEmpty());
    }
}
