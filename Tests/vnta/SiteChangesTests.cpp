#include "vnta/Commands/SiteChanges.h"

#include "Kit/Sites.h"
#include "Kit/StoredSites.h"
#include "Kit/TemporaryFolder.h"
#include "Printed.h"
#include "VintoraCore/Support/Error.h"
#include "vnta/Dispatcher.h"

#include <gmock/gmock.h>

#include <limits>

using testing::ElementsAre;

namespace {

// The site list as a save leaves it, with what each command asked for.
struct FakeChanges {
    FakeChanges()
    {
        files.lockFile = home.file("sites.lock");
        files.eachSave = [this](const QList<Domain>& sites, const SaveOptions& options) {
            saves.append({sites, options.authoritative});
        };
    }

    // Every save throws `message`; `writes` says whether the list was written first.
    void failSaves(const QString& message, bool writes = false)
    {
        files.failures = std::numeric_limits<int>::max();
        files.failuresWrite = writes;
        files.refusal = std::make_exception_ptr(writes ? Error(message) : Error(message, Error::Written::nothing));
    }

    TemporaryFolder home;
    EnvironmentStore environments{home.file("environments.json")};
    StoredSites files;
    QList<ExistingSite> unmanaged;
    QList<QPair<QList<Domain>, bool>> saves;
    std::optional<QString> newSitePHP = "8.3";
    bool phpInstalled = true;
    std::optional<QString> httpdConf;
    std::optional<QString> database;
    std::optional<QString> dumpFailure;
    QStringList dropped;
    QMap<QString, OffloadRecord> offloads;
    std::optional<QString> unreadableRecords;
    QList<QPair<QString, bool>> pins;

    SiteChanges changes()
    {
        return {
            .files = &files,
            .unmanagedSites = [this] { return unmanaged; },
            .clashProblem = [](const QStringList& names, const QList<ExistingSite>& hosts) -> std::optional<QString> {
                for (const ExistingSite& host : hosts)
                    if (names.contains(host.name))
                        return host.name + " is served by /etc/apache2/other.conf:4 already. Choose another name.";
                return std::nullopt;
            },
            .newSitePHP = [this] { return newSitePHP; },
            .phpCatalog = [] { return QList<PHPVersion>{{"8.4", "php"}, {"8.3", "php@8.3"}}; },
            .isInstalled = [this](const QString& formula) { return phpInstalled && formula == "php@8.3"; },
            .environments = &environments,
            .httpdConf = [this] { return httpdConf; },
            .hasApacheModule = [](const QString& text) { return text.contains("LoadModule php_module"); },
            .supportsFPM = [] { return true; },
            .importSites =
                [](const QList<ExistingSite>& chosen, const QList<Domain>& sites,
                   const std::function<void(const QList<Domain>&)>& save) {
                    QList<Domain> created;
                    for (const ExistingSite& host : chosen) {
                        Domain site;
                        site.name = host.name;
                        site.path = host.documentRoot.value_or("");
                        created.append(site);
                    }
                    save(sites + created);
                    return created;
                },
            .removal =
                {
                    .offloads = [this] { return offloads; },
                    .unreadableRecords = [this] { return unreadableRecords; },
                    .removableDatabase = [this](const Domain&, const QList<Domain>&) { return database; },
                    .dumpAndDrop =
                        [this](const Domain& site, const QString& name) {
                            if (dumpFailure)
                                throw Error(*dumpFailure);
                            dropped.append(name);
                            return "/Users/me/Sites/db-dumps/" + site.name + "/" + name + "_20260101_120000.sql.gz";
                        },
                    .setPinned = [this](const QString& site, bool pinned) { pins.append({site, pinned}); },
                    .deleteMail = [](const QString& site) { return site == "shop.test"; },
                },
        };
    }

    Printed run(int (*command)(const Invocation&, const SiteChanges&), const QStringList& line)
    {
        const SiteChanges live = changes();
        return ranAs(line, [&](const Invocation& invocation) { return command(invocation, live); });
    }
};

} // namespace

TEST(Add, NormalisesTheNameAndPathAndGivesTheSiteItsPHP)
{
    FakeChanges fake;
    const QString folder = fake.home.write("Sites/shop/index.php", "").chopped(10);

    const Printed printed = fake.run(Commands::add, {"add", "  Shop.Test\n", folder + "/./"});
    EXPECT_EQ(printed.status, 0);
    EXPECT_THAT(printed.lines(),
                ElementsAre("Adding host 'shop.test' pointing to '" + folder + "'...", "Using PHP 8.3.", "Done."));
    ASSERT_EQ(fake.saves.size(), 1);
    EXPECT_FALSE(fake.saves[0].second);
    EXPECT_EQ(fake.files.onDisk.value(0).name, "shop.test");
    EXPECT_TRUE(fake.files.onDisk.value(0).sslEnabled);
    EXPECT_EQ(fake.environments.environment("shop.test"), SiteEnvironment{.phpVersion = "8.3"});
}

TEST(Add, TakesARelativePathFromTheCurrentFolder)
{
    FakeChanges fake;
    fake.home.write("Sites/blog/index.html", "");
    const QString before = QDir::currentPath();
    QDir::setCurrent(fake.home.file("Sites"));
    const Printed printed = fake.run(Commands::add, {"add", "blog.test", "blog"});
    QDir::setCurrent(before);
    EXPECT_EQ(printed.status, 0);
    EXPECT_EQ(fake.files.onDisk.value(0).path, QDir(fake.home.file("Sites/blog")).canonicalPath());
}

TEST(Add, RefusesBeforeChangingAnything)
{
    FakeChanges fake;
    const QString folder = fake.home.write("Sites/shop/index.php", "").chopped(10);
    const QString file = fake.home.write("notes.txt", "");
    fake.files.onDisk = {site("shop.test", folder)};
    fake.unmanaged = {{.name = "legacy.test"}};

    struct Case {
        QStringList line;
        QString printed;
    };
    for (const auto& [line, printed] :
         {Case{{"add", "blog.test", file}, "Error: Path '" + file + "' does not exist or is not a directory."},
          Case{{"add", "legacy.test", folder},
               "Error: legacy.test is served by /etc/apache2/other.conf:4 already. Choose another name."},
          Case{{"add", "blog.test"}, "Usage: vnta add <name> <path>"}}) {
        SCOPED_TRACE(printed.toStdString());
        const Printed result = fake.run(Commands::add, line);
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.lines(), ElementsAre(printed));
    }
    EXPECT_TRUE(fake.saves.isEmpty());
    EXPECT_TRUE(fake.environments.all().isEmpty());

    const Printed taken = fake.run(Commands::add, {"add", "shop.test", folder});
    EXPECT_EQ(taken.status, 1);
    EXPECT_TRUE(taken.text.startsWith("Error: ")) << taken.text.toStdString();
    EXPECT_TRUE(fake.saves.isEmpty());
}

TEST(Add, WarnsWhenApacheWouldSendPHPAsTextButStillAdds)
{
    FakeChanges fake;
    const QString folder = fake.home.write("shop/index.php", "").chopped(10);
    fake.phpInstalled = false;
    fake.httpdConf = "Listen 8080\nLoadModule rewrite_module lib/httpd/modules/mod_rewrite.so\n";

    const Printed printed = fake.run(Commands::add, {"add", "shop.test", folder});
    EXPECT_EQ(printed.status, 0);
    EXPECT_THAT(printed.lines(),
                ElementsAre("Adding host 'shop.test' pointing to '" + folder + "'...",
                            "Warning: Apache has no PHP module, so .php files would be sent as source code. Run "
                            "`vnta php shop.test <version>`.",
                            "Done."));
    EXPECT_TRUE(fake.environments.all().isEmpty());
}

TEST(Add, AFailedSaveTakesThePHPBackOnlyWhenTheSiteIsNotListed)
{
    for (const bool written : {false, true}) {
        SCOPED_TRACE(written ? "written, Apache refused" : "nothing written");
        FakeChanges fake;
        const QString folder = fake.home.write("shop/index.php", "").chopped(10);
        fake.failSaves("Config was written, but the Apache restart failed: AH00526", written);

        const Printed printed = fake.run(Commands::add, {"add", "shop.test", folder});
        EXPECT_EQ(printed.status, 1);
        EXPECT_EQ(printed.lines().last(), "Error: Config was written, but the Apache restart failed: AH00526");
        EXPECT_EQ(fake.environments.environment("shop.test").has_value(), written);
    }
}

TEST(Import, ImportsEachNamedHostOnceInTheOrderGiven)
{
    FakeChanges fake;
    fake.unmanaged = {{.name = "a.test", .documentRoot = "/srv/a"}, {.name = "b.test", .documentRoot = "/srv/b"}};

    const Printed printed = fake.run(Commands::importSites, {"import", "B.test", "a.test", " b.test "});
    EXPECT_EQ(printed.status, 0);
    EXPECT_THAT(printed.lines(), ElementsAre("Imported b.test  ->  /srv/b", "Imported a.test  ->  /srv/a",
                                             "The original lines are commented out with #VN-IMPORTED; a backup of "
                                             "each file is next to it."));
    ASSERT_EQ(fake.saves.size(), 1);
    EXPECT_FALSE(fake.saves[0].second);
}

TEST(Import, AnUnknownNameStopsBeforeAnyImport)
{
    FakeChanges fake;
    fake.unmanaged = {{.name = "a.test"}};
    const Printed printed = fake.run(Commands::importSites, {"import", "a.test", "missing.test"});
    EXPECT_EQ(printed.status, 1);
    EXPECT_THAT(printed.lines(), ElementsAre("Error: missing.test is not a site Vintora can see outside its own "
                                             "list. Run vnta list --unmanaged."));
    EXPECT_TRUE(fake.saves.isEmpty());
    EXPECT_THAT(fake.run(Commands::importSites, {"import"}).lines(),
                ElementsAre("Usage: vnta import <name> [<name> ...]   (see vnta list --unmanaged)"));
}

TEST(Import, OnlyADumpThatNamesNoHostIsADatabaseImport)
{
    const QList<ExistingSite> hosts = {{.name = "dump.sql"}};
    int reads = 0;
    const auto unmanaged = [&] {
        ++reads;
        return hosts;
    };
    struct Case {
        QStringList line;
        bool database;
    };
    for (const auto& [line, database] :
         {Case{{"import", "shop.test", "dump.sql"}, false}, Case{{"import", "shop.test", "backup.SQL"}, true},
          Case{{"import", "shop.test", "backup.Sql.Gz"}, true}, Case{{"import", "shop.test", "other.test"}, false},
          Case{{"import", "a.test", "b.test", "c.sql"}, false}, Case{{"import", "backup.sql"}, false}}) {
        SCOPED_TRACE(line.join(' ').toStdString());
        EXPECT_EQ(Commands::asksForDatabaseImport(words(line), unmanaged), database);
    }
    EXPECT_EQ(reads, 3);
}

TEST(Remove, KeepsALocalDatabaseAndSavesTheWholeListAuthoritatively)
{
    FakeChanges fake;
    fake.files.onDisk = {site("shop.test", "/s/shop")};
    fake.database = "shop";

    const Printed printed = fake.run(Commands::remove, {"remove", "shop.test"});
    EXPECT_EQ(printed.status, 0);
    EXPECT_THAT(printed.lines(), ElementsAre("Note: database 'shop' is kept. Use --drop-database to dump and drop it.",
                                             "Removing host 'shop.test'...", "Deleted its Mailpit messages.", "Done."));
    ASSERT_EQ(fake.saves.size(), 1);
    EXPECT_TRUE(fake.saves[0].first.isEmpty());
    EXPECT_TRUE(fake.saves[0].second);
    EXPECT_TRUE(fake.dropped.isEmpty());
}

TEST(Remove, DropsTheDatabaseAfterItsDump)
{
    // The option may stand before the site's name as well as after it.
    for (const QStringList& line : {QStringList{"remove", "blog.test", "--drop-database"},
                                    QStringList{"remove", "--drop-database", "blog.test"}}) {
        SCOPED_TRACE(line.join(u' ').toStdString());
        FakeChanges fake;
        fake.files.onDisk = {site("shop.test", "/s/shop"), site("blog.test", "/s/blog")};
        fake.database = "shop";

        const Printed printed = fake.run(Commands::remove, line);
        EXPECT_EQ(printed.status, 0);
        EXPECT_THAT(printed.lines(),
                    ElementsAre("Dumped 'shop' to /Users/me/Sites/db-dumps/blog.test/shop_20260101_120000.sql.gz and "
                                "dropped it.",
                                "Removing host 'blog.test'...", "Done."));
        EXPECT_THAT(fake.dropped, ElementsAre("shop"));
        EXPECT_EQ(fake.files.onDisk.size(), 1);
    }
}

TEST(Remove, UnpinsTheSiteOnceTheListNoLongerHoldsIt)
{
    // A pin left behind would come back with the next site of that name.
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "saved" : "the save wrote nothing");
        FakeChanges fake;
        fake.files.onDisk = {site("shop.test", "/s/shop"), site("blog.test", "/s/blog")};
        if (!saved)
            fake.failSaves("The password dialog was cancelled.");

        const Printed printed = fake.run(Commands::remove, {"remove", "shop.test"});
        EXPECT_EQ(printed.status, saved ? 0 : 1);
        const QList<QPair<QString, bool>> unpinned{{"shop.test", false}};
        EXPECT_EQ(fake.pins, saved ? unpinned : decltype(unpinned)());
        EXPECT_EQ(printed.lines().contains("Deleted its Mailpit messages."), saved);
    }
}

TEST(Remove, RefusesAndKeepsTheSite)
{
    struct Case {
        QStringList line;
        std::optional<QString> database;
        std::optional<QString> dumpFailure;
        QString printed;
        // Records that do not decode may hold any site, this one too.
        std::optional<QString> unreadableRecords = {};
    };
    for (const auto& [line, database, dumpFailure, printed, unreadableRecords] : {
             Case{{"remove", "--drop-database"}, "shop", {}, "Usage: vnta remove <name> [--drop-database]"},
             Case{{"remove", "Shop.test"}, {}, {}, "Error: Host 'Shop.test' not found."},
             Case{{"remove", "away.test"},
                  {},
                  {},
                  "Error: 'away.test' is offloaded to an external drive. Run 'vnta "
                  "restore-site away.test' first."},
             Case{{"remove", "shop.test", "--drop-database"},
                  {},
                  {},
                  "Error: no database to drop for 'shop.test' (none detected, not on the local server, missing, or "
                  "shared with another site). Run without --drop-database."},
             Case{{"remove", "shop.test", "--drop-database"},
                  "shop",
                  "The dump failed its integrity test, so the database was kept.",
                  "Error: The dump failed its integrity test, so the database was kept. 'shop.test' was not removed."},
             Case{{"remove", "shop.test", "--drop"}, {}, {}, "Usage: vnta remove <name> [--drop-database]"},
             Case{{"remove", "shop.test", "--drop-database"},
                  "shop",
                  {},
                  "Error: The offload records cannot be read. 'shop.test' was not removed.",
                  "The offload records cannot be read."},
         }) {
        SCOPED_TRACE(printed.toStdString());
        FakeChanges fake;
        fake.files.onDisk = {site("shop.test", "/s/shop"), site("away.test", "/Volumes/T7/away")};
        fake.offloads = {{"away.test", OffloadRecord{.domainName = "away.test"}}};
        fake.database = database;
        fake.dumpFailure = dumpFailure;
        fake.unreadableRecords = unreadableRecords;

        const Printed result = fake.run(Commands::remove, line);
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.lines(), ElementsAre(printed));
        EXPECT_TRUE(fake.saves.isEmpty());
        EXPECT_TRUE(fake.dropped.isEmpty());
    }
}
