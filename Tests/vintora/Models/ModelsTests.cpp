#include "Kit/EventLoop.h"
#include "Kit/Sites.h"
#include "Kit/StoredSites.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Sites/AccountSites.h"
#include "VintoraCore/Sites/WriteRoutes.h"
#include "VintoraCore/Support/ConfigFileManagerErrors.h"
#include "vintora/Kit/AwaitTask.h"
#include "vintora/Models/CommandBus.h"
#include "vintora/Models/SidebarEntries.h"
#include "vintora/Models/SiteActions.h"
#include "vintora/Models/SiteListing.h"
#include "vintora/Models/SiteSaves.h"
#include "vintora/Models/ToolbarLooks.h"

#include <gmock/gmock.h>

TEST(SiteListing, SortsNaturallyAndFindsByNameFolderOrAliases)
{
    Domain aliased = site("blog.test", {.ssl = false});
    aliased.aliases = "www.shop-mirror.test";
    const QList<Domain> domains{site("site10.test", {.ssl = false}),
                                site("Site2.test", {.ssl = false}),
                                site("alpha.test", {.ssl = false}),
                                site("Shop-Admin.test", {.ssl = false}),
                                site("x.test", {.path = "/Users/alice/shop/public", .ssl = false}),
                                aliased};
    EXPECT_EQ(namesOf(filteredDomains(domains, {})),
              QStringList({"alpha.test", "blog.test", "Shop-Admin.test", "Site2.test", "site10.test", "x.test"}));
    EXPECT_EQ(namesOf(filteredDomains(domains, {.query = "SHOP"})),
              QStringList({"blog.test", "Shop-Admin.test", "x.test"}));
    EXPECT_TRUE(filteredDomains(domains, {.query = " "}).isEmpty());
}

TEST(SiteListing, SplitsPinnedAndFiltersBySSL)
{
    Domain pinned = site("b.test");
    pinned.pinned = true;
    const auto sorted = filteredDomains({site("a.test", {.ssl = false}), pinned, site("c.test")}, {.sslOnly = true});
    EXPECT_EQ(namesOf(pinnedOf(sorted)), QStringList({"b.test"}));
    EXPECT_EQ(namesOf(activeOf(sorted)), QStringList({"c.test"}));
}

TEST(SidebarEntries, AGroupStandsAtItsFirstMemberWithTheMembersOfItsSection)
{
    const QList<Domain> domains{site("a.test", {.ssl = false}), site("one.test", {.path = "/srv/drupal", .ssl = false}),
                                site("b.test", {.ssl = false}),
                                site("two.test", {.path = "/srv/drupal", .ssl = false})};
    const MultisiteGroup group{.docroot = "/srv/drupal", .domainIDs = {domains[1].id, domains[3].id}};
    const auto entries = sidebarEntries(domains, {group});
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[1].id(), "group:/srv/drupal");
    EXPECT_EQ(namesOf(entries[1].members), QStringList({"one.test", "two.test"}));
    EXPECT_EQ(entries[2].site->name, "b.test");

    const QMap<QString, OffloadRecord> records{{"two.test", OffloadRecord{}}};
    EXPECT_EQ(syncedOffloadedIDs(domains, {group}, records), (QSet<QUuid>{domains[1].id, domains[3].id}));
}

TEST(SidebarEntries, CollapsedGroupsAreStoredSortedOnePerLine)
{
    EXPECT_EQ(storedCollapsedGroups({"/srv/b", "/srv/a"}), "/srv/a\n/srv/b");
    EXPECT_EQ(storedCollapsedGroups({}), "");
    EXPECT_EQ(collapsedGroups("/srv/a\n\n/srv/b"), (QSet<QString>{"/srv/a", "/srv/b"}));
}

TEST(SiteSaves, SavesOneAtATimeEachOnTheListTheLastOneLeft)
{
    StoredSites files;
    files.onDisk = {site("shop.test", {.ssl = false})};
    SiteSaves saves(files);
    // A site added by another program between the window's two saves.
    files.afterSave = [](QList<Domain>& onDisk) { onDisk.append(site("cli.test", {.ssl = false})); };
    std::optional<SaveOutcome> first;
    std::optional<SaveOutcome> second;
    const auto adding = keepTaskResult(addSite(&saves, site("blog.test", {.ssl = false})), &first);
    const auto addingToo = keepTaskResult(addSite(&saves, site("news.test", {.ssl = false})), &second);
    ASSERT_TRUE(processEventsUntil([&] { return first && second; }));
    EXPECT_EQ(files.maxRunning, 1);
    EXPECT_EQ(namesOf(second->sites), QStringList({"shop.test", "blog.test", "cli.test", "news.test"}));
    EXPECT_FALSE(saves.isBusy());
}

TEST(SiteSaves, HoldsTheSitesLockFromTheReadToTheListReadBack)
{
    TemporaryFolder home;
    StoredSites files;
    files.lockFile = home.file("sites.lock");
    SiteSaves saves(files);
    EXPECT_TRUE(awaitTask(addSite(&saves, site("blog.test", {.ssl = false}))).saved);
    // The read the change is made on, its write, and the list read back, which the side files are settled from.
    EXPECT_EQ(files.lockedWhile, QList<bool>({true, true, true}));
}

TEST(SiteSaves, TellsARefusedRestartAndAListThatIsNotLiveApart)
{
    StoredSites files;
    SiteSaves saves(files);
    files.failures = 1;
    files.refusal = std::make_exception_ptr(ApacheRestartFailed("AH00526: Syntax error"));
    const SaveOutcome refused = awaitTask(saves.save({}));
    EXPECT_FALSE(refused.saved);
    EXPECT_EQ(refused.restartOutput, "AH00526: Syntax error");

    files.syncFailure = std::make_exception_ptr(AccountSites::AdminUpdateNeeded());
    const SaveOutcome stored = awaitTask(saves.save({}));
    EXPECT_TRUE(stored.saved);
    ASSERT_TRUE(stored.notLive);
    EXPECT_THAT(stored.notLive->toStdString(), testing::HasSubstr("Saved to your site list."));

    files.syncFailure = std::make_exception_ptr(SavedNotLive("bob"));
    const SaveOutcome elsewhere = awaitTask(saves.save({}));
    EXPECT_TRUE(elsewhere.saved);
    EXPECT_FALSE(elsewhere.failure);
    EXPECT_EQ(elsewhere.notLive, "Saved. Your sites go live when this account is in front; bob's sites are live now.");
}

TEST(SiteActions, ADeletionThatFailsKeepsThePinAndTheMail)
{
    StoredSites files;
    files.onDisk = {site("shop.test", {.ssl = false}), site("blog.test", {.ssl = false})};
    SiteSaves saves(files);
    QStringList unpinned;
    QStringList mailDeleted;
    const DeletionServices services{.setPinned = [&](const QString& s, bool) { unpinned.append(s); },
                                    .deleteMail = [&](const QString& s) { mailDeleted.append(s); }};

    files.failures = 1;
    files.refusal = std::make_exception_ptr(AppleScriptFailed("The password dialog was cancelled."));
    EXPECT_EQ(awaitTask(deleteSite(&saves, site("shop.test", {.ssl = false}), {}, services)).failure,
              "The password dialog was cancelled.");
    EXPECT_TRUE(unpinned.isEmpty());
    EXPECT_TRUE(mailDeleted.isEmpty());

    EXPECT_TRUE(awaitTask(deleteSite(&saves, site("shop.test", {.ssl = false}), {}, services)).saved);
    EXPECT_EQ(namesOf(files.onDisk), QStringList({"blog.test"}));
    EXPECT_EQ(unpinned, QStringList({"shop.test"}));
    EXPECT_EQ(mailDeleted, QStringList({"shop.test"}));

    const QMap<QString, OffloadRecord> offloaded{{"blog.test", OffloadRecord{}}};
    EXPECT_FALSE(awaitTask(deleteSite(&saves, site("blog.test", {.ssl = false}), offloaded, services)).saved);
    EXPECT_EQ(namesOf(files.onDisk), QStringList({"blog.test"}));
}

TEST(SiteActions, ARefusedRenameMovesThePinBackAndARenameThatStandsTakesTheMail)
{
    StoredSites files;
    files.onDisk = {site("shop.test", {.ssl = false})};
    SiteSaves saves(files);
    QList<std::pair<QString, QString>> moves;
    QList<std::pair<QString, QString>> mailMoves;
    const SiteOperations::EditServices movePin{
        .movePin = [&](const QString& from, const QString& to) { moves.append({from, to}); },
        .moveMail = [&](const QString& from, const QString& to) { mailMoves.append({from, to}); }};

    files.failures = 1;
    files.refusal = std::make_exception_ptr(UnsafeSite("Nothing was saved: 'x' is not a usable site name."));
    EXPECT_TRUE(awaitTask(editSite(&saves, files.onDisk, site("shop.test", {.ssl = false}),
                                   site("store.test", {.ssl = false}), movePin)));
    EXPECT_EQ(moves, (QList<std::pair<QString, QString>>{{"shop.test", "store.test"}, {"store.test", "shop.test"}}));
    EXPECT_TRUE(mailMoves.isEmpty()) << "the mail stays with the name the list kept";

    moves.clear();
    EXPECT_TRUE(awaitTask(editSite(&saves, files.onDisk, site("shop.test", {.ssl = false}),
                                   site("store.test", {.ssl = false}), movePin)));
    EXPECT_EQ(moves, (QList<std::pair<QString, QString>>{{"shop.test", "store.test"}}));
    EXPECT_EQ(mailMoves, (QList<std::pair<QString, QString>>{{"shop.test", "store.test"}}));
    EXPECT_EQ(namesOf(files.onDisk), QStringList({"store.test"}));

    EXPECT_FALSE(
        awaitTask(editSite(&saves, {}, site("gone.test", {.ssl = false}), site("x.test", {.ssl = false}), movePin)));
}

TEST(SiteActions, AnEditGoesOntoTheSiteAsListedWhenTheSaveStarts)
{
    // The window shows shop.test as it was read; vnta has changed it since, and added store.test.
    const Domain shown = site("shop.test", "/Users/alice/Sites/shop");
    const Domain store = site("store.test");
    Domain changedElsewhere = shown;
    changedElsewhere.path = "/Volumes/Work/shop";
    changedElsewhere.aliases = "www.shop.test";
    Domain withHTTPS = shown;
    withHTTPS.sslEnabled = true;
    Domain renamed = shown;
    renamed.name = "store.test";
    Domain expected = changedElsewhere;
    expected.sslEnabled = true;
    struct Case {
        const char* name;
        Domain edited;
        QList<Domain> after;
        std::optional<QString> failure;
    };
    for (const auto& [name, edited, after, failure] : {
             Case{"HTTPS keeps the folder and alias changed meanwhile", withHTTPS, {expected, store}, {}},
             Case{"a rename onto a name taken meanwhile",
                  renamed,
                  {changedElsewhere, store},
                  "A site named store.test already exists."},
         }) {
        SCOPED_TRACE(name);
        StoredSites files;
        files.onDisk = {changedElsewhere, store};
        SiteSaves saves(files);
        QStringList moves;
        const SiteOperations::EditServices services{
            .movePin = [&](const QString& from, const QString& to) { moves.append(from + ">" + to); }};
        const auto outcome = awaitTask(editSite(&saves, {shown}, shown, edited, services));
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->failure, failure);
        EXPECT_EQ(files.onDisk, after);
        EXPECT_TRUE(moves.isEmpty());
    }
}

TEST(SiteActions, APinIsSetOnlyWhileTheSiteIsListed)
{
    StoredSites files;
    files.onDisk = {site("shop.test")};
    SiteSaves saves(files);
    QStringList stored;
    const auto storePin = [&](const QString& name, bool pinned) { stored.append(name + (pinned ? "+" : "-")); };
    using Kind = SiteOperations::PinOutcome::Kind;

    const auto pinned = awaitTask(pinSite(&saves, "shop.test", true, storePin));
    EXPECT_EQ(pinned.kind, Kind::changed);
    ASSERT_EQ(pinned.sites.size(), 1);
    EXPECT_TRUE(pinned.sites[0].pinned);
    // vnta removed it while the window still showed it.
    EXPECT_EQ(awaitTask(pinSite(&saves, "blog.test", true, storePin)).kind, Kind::notListed);
    EXPECT_EQ(stored, QStringList{"shop.test+"});
}

TEST(SiteActions, AnUnreadableListKeepsEveryonesMail)
{
    const QMap<QString, OffloadRecord> records{{"away.test", OffloadRecord{}}};
    EXPECT_TRUE(mailSurvivors({}, records).isEmpty());
    EXPECT_EQ(mailSurvivors({site("shop.test", {.ssl = false})}, records), (QSet<QString>{"shop.test", "away.test"}));
}

TEST(SiteActions, TheMailPaneOffersTheSitesWithPHPAndKeepsNoMailForAnUnreadableList)
{
    const QMap<QString, OffloadRecord> records{{"away.test", OffloadRecord{}}};
    const auto withPHP = [](const QString& name) { return name != "static.test"; };

    const MailPaneSites unreadable = mailPaneSites({}, records, withPHP);
    EXPECT_TRUE(unreadable.siteNames.isEmpty());
    EXPECT_TRUE(unreadable.knownSites.isEmpty());

    const MailPaneSites listed = mailPaneSites({site("shop.test", {.ssl = false}), site("static.test", {.ssl = false}),
                                                site("Blog.test", {.ssl = false}), site("shop.test", {.ssl = false})},
                                               records, withPHP);
    EXPECT_EQ(listed.siteNames, QStringList({"Blog.test", "shop.test", "shop.test"}));
    EXPECT_EQ(listed.knownSites, (QSet<QString>{"shop.test", "static.test", "Blog.test", "away.test"}));
}

TEST(SiteActions, ADumpRunThatFailedSaysSoAndOffersNoFolderWhenNothingWasWritten)
{
    struct Case {
        const char* name;
        QList<DumpOutcome> outcomes;
        const char* title;
        bool revealed;
    };
    for (const auto& [name, outcomes, title, revealed] :
         {Case{"all dumped", {{"a.test", "a", "/d/a.sql.gz", std::nullopt}}, "All databases dumped", true},
          Case{"one without database",
               {{"a.test", "a", "/d/a.sql.gz", std::nullopt}, {"b.test", "", std::nullopt, "no database"}},
               "All databases dumped",
               true},
          Case{"server down",
               {{"a.test", "a", std::nullopt, "Can't connect"}},
               "Some databases were not dumped",
               false}}) {
        SCOPED_TRACE(name);
        const DumpReport report = dumpAllReport("/Users/alice/Sites/db-dumps/run", outcomes);
        EXPECT_EQ(report.title, title);
        EXPECT_EQ(report.revealed.has_value(), revealed);
    }
    EXPECT_EQ(dumpAllReport("/r", {{"b.test", "", std::nullopt, std::nullopt}}).message,
              "0 database dump(s) in\n/r\n\nSkipped:\n• b.test: ");
}

TEST(CommandBus, EveryPostIsDeliveredAndALaterOneReplacesAnEarlierOne)
{
    CommandBus bus;
    int deliveries = 0;
    QObject::connect(&bus, &CommandBus::posted, [&] { ++deliveries; });
    bus.post(Command::refresh);
    bus.post(Command::refresh);
    bus.post(Command::addDomain);
    EXPECT_EQ(deliveries, 3);
    EXPECT_EQ(bus.take(), Command::addDomain);
    EXPECT_FALSE(bus.pending());
}

TEST(Toolbar, TheMailBadgeCountsOnlyWhileTheCatcherIsOn)
{
    struct Case {
        bool on;
        int unread;
        bool showing;
        MailButtonLook look;
    };
    for (const auto& [on, unread, showing, look] : {
             Case{false, 5, false, {0, "0 unread", "envelope", "Show caught mail"}},
             Case{true, 5, false, {5, "5 unread", "envelope", "Show caught mail"}},
             Case{true, 0, true, {0, "0 unread", "envelope.fill", "Back to the site"}},
         }) {
        SCOPED_TRACE(look.help.toStdString() + " " + std::to_string(unread));
        EXPECT_EQ(mailButtonLook(on, unread, showing), look);
    }
}

TEST(SiteActions, AResolutionOfMissingFoldersChangesOnlyTheSitesNamedOnTheListOnDisk)
{
    const HealthResolution resolution{.removing = {"gone.test"},
                                      .relocating = {{"moved.test", "/Volumes/T7/moved"}, {"absent.test", "/x"}}};
    EXPECT_TRUE(resolution.changesSites());
    EXPECT_FALSE(HealthResolution{.ignoring = {"gone.test"}}.changesSites());
    EXPECT_TRUE(HealthResolution{.recreated = 1}.changesSites());
    const auto result = resolutionChange(resolution)
                            .apply({site("gone.test", {.ssl = false}), site("moved.test", {.ssl = false}),
                                    site("cli.test", {.ssl = false}), site("gone.test", {.ssl = false})});
    EXPECT_EQ(namesOf(result), QStringList({"moved.test", "cli.test"}));
    EXPECT_EQ(result[0].path, "/Volumes/T7/moved");
}
