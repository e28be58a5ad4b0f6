#include "vintora/Models/SiteDeletion.h"

#include "Kit/Sites.h"
#include "Kit/StoredSites.h"
#include "VintoraCore/Support/Error.h"
#include "vintora/Kit/AwaitTask.h"
#include "vintora/Kit/FakeDialogs.h"

#include <gmock/gmock.h>

namespace {

struct Fixture {
    const Domain shop{.name = "shop.test", .path = "/Users/alice/Sites/shop"};
    StoredSites files;
    SiteSaves saves{files};
    FakeDialogs dialogs;
    std::optional<QString> database = "shop_db";
    std::optional<QString> dropFailure;
    QStringList dropped;
    QStringList mailDeleted;

    Fixture() { files.onDisk = {shop, Domain{.name = "blog.test", .path = "/Users/alice/Sites/blog"}}; }

    DeletionServices services()
    {
        return {.setPinned = [](const QString&, bool) {},
                .deleteMail = [this](const QString& site) { mailDeleted.append(site); },
                .removableDatabase = [this](const Domain&, const QList<Domain>&) { return database; },
                .dumpAndDrop =
                    [this](const Domain&, const QString& name) {
                        if (dropFailure)
                            throw Error(*dropFailure);
                        dropped.append(name);
                    },
                .dumpFolder = [](const Domain&) { return QStringLiteral("/Users/alice/Sites/db-dumps/shop"); }};
    }

    std::optional<SaveOutcome> run(std::function<bool()> current = [] { return true; })
    {
        return awaitTask(
            confirmDeletion(&dialogs, &saves, {.site = shop, .shown = files.onDisk, .current = current}, services()));
    }
};

} // namespace

TEST(SiteDeletion, ASiteWithItsOwnDatabaseOffersToDropItAfterADump)
{
    Fixture f;
    f.dialogs.answers = {0};
    const auto outcome = f.run();
    ASSERT_EQ(f.dialogs.asked.size(), 1);
    const Alert& asked = f.dialogs.asked.first();
    EXPECT_EQ(asked.title, "Delete shop.test?");
    EXPECT_EQ(buttonsOf(asked),
              QStringList({"Delete Site and Database “shop_db”", "Delete Site, Keep Database", "Cancel"}));
    EXPECT_EQ(asked.message,
              "Removes the vhost, hosts entry and the site's PHP settings, and drops it from the SSL certificate. "
              "Files in /Users/alice/Sites/shop are not deleted.\n\nThe site uses the database “shop_db”. Deleting "
              "it saves a dump to /Users/alice/Sites/db-dumps/shop first, then drops the database.");
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->saved);
    EXPECT_EQ(f.dropped, QStringList{"shop_db"});
    EXPECT_EQ(namesOf(f.files.onDisk), QStringList{"blog.test"});
    EXPECT_EQ(f.mailDeleted, QStringList{"shop.test"});
}

TEST(SiteDeletion, EachAnswerDeletesWhatItSays)
{
    struct Case {
        const char* name;
        std::optional<QString> database;
        int answer;
        QStringList left;
    };
    for (const auto& [name, database, answer, left] : {
             Case{"keep the database", "shop_db", 1, {"blog.test"}},
             Case{"cancel with a database", "shop_db", 2, {"shop.test", "blog.test"}},
             Case{"no database", std::nullopt, 0, {"blog.test"}},
             Case{"cancel without one", std::nullopt, 1, {"shop.test", "blog.test"}},
         }) {
        SCOPED_TRACE(name);
        Fixture f;
        f.database = database;
        f.dialogs.answers = {answer};
        f.run();
        EXPECT_TRUE(f.dropped.isEmpty());
        EXPECT_EQ(namesOf(f.files.onDisk), left);
    }
    Fixture f;
    f.database.reset();
    f.run();
    EXPECT_EQ(buttonsOf(f.dialogs.asked.value(0)), QStringList({"Delete Site and Disable Vhost", "Cancel"}));
    EXPECT_THAT(f.dialogs.asked.value(0).message.toStdString(),
                testing::EndsWith("Files in /Users/alice/Sites/shop and its database are not deleted."));
}

TEST(SiteDeletion, AFailedDropKeepsTheSiteAndSaysWhy)
{
    Fixture f;
    f.dropFailure = "The dump failed its integrity test, so the database was kept.";
    f.dialogs.answers = {0};
    const auto outcome = f.run();
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->saved);
    EXPECT_EQ(outcome->failure, "shop.test was not deleted: dropping “shop_db” failed. The dump failed its integrity "
                                "test, so the database was kept.");
    EXPECT_EQ(namesOf(f.files.onDisk), QStringList({"shop.test", "blog.test"}));
    EXPECT_TRUE(f.mailDeleted.isEmpty());
}

TEST(SiteDeletion, AskingForAnotherSiteMeanwhileDropsTheFirstQuestion)
{
    Fixture f;
    f.dialogs.answers = {0};
    EXPECT_EQ(f.run([] { return false; }), std::nullopt);
    EXPECT_TRUE(f.dialogs.asked.isEmpty());
    EXPECT_EQ(namesOf(f.files.onDisk), QStringList({"shop.test", "blog.test"}));
}

TEST(SiteDeletion, AnOffloadedSiteIsOnlyExplained)
{
    Fixture f;
    const auto outcome = awaitTask(confirmDeletion(
        &f.dialogs, &f.saves, {.site = f.shop, .shown = f.files.onDisk, .records = {{"shop.test", OffloadRecord{}}}},
        f.services()));
    EXPECT_EQ(outcome, std::nullopt);
    ASSERT_EQ(f.dialogs.asked.size(), 1);
    EXPECT_EQ(buttonsOf(f.dialogs.asked.first()), QStringList{"Cancel"});
    EXPECT_EQ(namesOf(f.files.onDisk), QStringList({"shop.test", "blog.test"}));
}
