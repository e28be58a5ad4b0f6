#include "vintora/App/QuitGuard.h"

#include "Kit/EventLoop.h"
#include "Kit/StoredSites.h"
#include "vintora/App/SiteChanges.h"
#include "vintora/Kit/AwaitTask.h"
#include "vintora/Kit/CommandedWindow.h"
#include "vintora/Kit/FakeDialogs.h"
#include "vintora/Models/SiteDeletion.h"
#include "vintora/Models/SiteSaves.h"

#include <QThread>
#include <QWidget>

#include <gmock/gmock.h>

#include <atomic>

TEST(QuitGuard, EveryCloseWaitsForTheRunningSaveAndTheAppQuitsWhenItEnds)
{
    StoredSites files;
    files.savesHeld = true;
    SiteSaves saves(files);
    QWidget window;
    int quits = 0;
    new QuitGuard(window, saves, [&] { ++quits; });
    window.show();

    std::optional<SaveOutcome> outcome;
    const auto saving = keepTaskResult(saves.save({}), &outcome);
    ASSERT_TRUE(saves.isBusy());
    EXPECT_FALSE(window.close());
    // A repeated Ctrl+Q or the close box waits as well.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(quits, 0);

    files.savesHeld = false;
    EXPECT_TRUE(processEventsUntil([&] { return quits == 1; }));
    EXPECT_TRUE(outcome);
    EXPECT_TRUE(window.close());
}

TEST(QuitGuard, AQuitRightAfterSaveChangesWaitsForTheChecksBeforeTheSaveAndForTheSave)
{
    const Domain shop{.name = "shop.test", .path = "/Users/alice/Sites/shop"};
    StoredSites files;
    files.onDisk = {shop};
    CommandedWindow shown(files);
    awaitTask(shown.sites.reload());
    int quits = 0;
    new QuitGuard(shown.window, shown.saves, [&] { ++quits; });
    shown.window.show();

    files.readsHeld = true;
    Domain edited = shop;
    edited.aliases = "www.shop.test";
    applySiteChange(&shown.commands, {.original = shop, .site = edited});
    EXPECT_FALSE(shown.window.close()) << "the edit's checks still read the list";
    EXPECT_EQ(quits, 0);

    files.readsHeld = false;
    EXPECT_TRUE(processEventsUntil([&] { return quits == 1; }));
    ASSERT_THAT(files.onDisk, testing::SizeIs(1));
    EXPECT_EQ(files.onDisk[0].aliases, "www.shop.test");
}

TEST(QuitGuard, AQuitWhileADeletionChecksTheDatabaseWaitsForTheDeletion)
{
    const Domain shop{.name = "shop.test", .path = "/Users/alice/Sites/shop"};
    StoredSites files;
    files.onDisk = {shop};
    SiteSaves saves(files);
    FakeDialogs dialogs;
    dialogs.answers = {1};
    QWidget window;
    int quits = 0;
    new QuitGuard(window, saves, [&] { ++quits; });
    window.show();

    std::atomic<bool> checking = true;
    const DeletionServices services{
        .setPinned = [](const QString&, bool) {},
        .deleteMail = [](const QString&) {},
        .removableDatabase =
            [&](const Domain&, const QList<Domain>&) {
                while (checking)
                    QThread::yieldCurrentThread();
                return std::optional<QString>("shop_db");
            },
        .dumpAndDrop = [](const Domain&, const QString&) {},
        .dumpFolder = [](const Domain&) { return QStringLiteral("/Users/alice/Sites/db-dumps/shop"); }};
    std::optional<std::optional<SaveOutcome>> outcome;
    const auto deleting =
        keepTaskResult(confirmDeletion(&dialogs, &saves, {.site = shop, .shown = files.onDisk}, services), &outcome);
    EXPECT_FALSE(window.close()) << "the deletion still checks the database";
    EXPECT_EQ(quits, 0);

    checking = false;
    EXPECT_TRUE(processEventsUntil([&] { return quits == 1; }));
    ASSERT_TRUE(outcome && *outcome);
    EXPECT_TRUE((*outcome)->saved);
    EXPECT_THAT(files.onDisk, testing::IsEmpty()) << "the site the user chose to delete, its database kept";
}
