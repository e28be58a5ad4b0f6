#include "vintora/Forms/SiteChangeFlow.h"

#include "Kit/TemporaryFolder.h"
#include "vintora/Kit/AwaitTask.h"

#include <gmock/gmock.h>

#include <mutex>

namespace {

// The vhosts file as a list; the next saves fail while `failures` is above zero.
class ListFiles : public SiteFiles {
public:
    QList<Domain> read() override
    {
        std::lock_guard lock(m_mutex);
        return onDisk;
    }
    void save(const QList<Domain>& domains, const SaveOptions&) override
    {
        std::lock_guard lock(m_mutex);
        if (failures > 0) {
            --failures;
            throw Error(QStringLiteral("Apache refused the new list."));
        }
        onDisk = domains;
    }

    QList<Domain> onDisk;
    int failures = 0;

private:
    std::mutex m_mutex;
};

QStringList namesOf(const QList<Domain>& domains)
{
    QStringList names;
    for (const Domain& site : domains)
        names.append(site.name);
    return names;
}

struct Fixture {
    TemporaryFolder folder;
    EnvironmentStore store{folder.file("environments.json")};
    ListFiles files;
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
                .movePin = [this](const QString& from, const QString& to) { pinMoves.append(from + ">" + to); }};
    }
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
        const SiteChange undo = undoSiteChange(request);
        EXPECT_TRUE(undo.authoritative);
        EXPECT_EQ(namesOf(undo.apply(onDisk)), expected);
    }
}
