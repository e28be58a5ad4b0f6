#include "vnta/Commands/SiteListing.h"

#include "Kit/Printing.h"
#include "Kit/Sites.h"
#include "Kit/TemporaryFolder.h"
#include "Printed.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

OffloadRecord offload(const QString& name, OffloadMode mode, std::optional<QString> server = {})
{
    OffloadRecord record;
    record.domainName = name;
    record.mode = mode;
    record.dbInstance = std::move(server);
    return record;
}

// A listing over fixed answers: every host clashes with the site of the same name.
struct FakeListing {
    QList<Domain> sites;
    QList<ExistingSite> unmanaged;
    QMap<QString, OffloadRecord> offloads;
    QSet<QString> runningServers;
    QSet<QString> unfinishedArchives;
    QMap<QString, QString> macDatabases;
    QMap<QString, QString> notes;
    QMap<QString, QString> problems;

    SiteListing listing() const
    {
        return {
            .sites = [this] { return sites; },
            .unmanagedSites = [this] { return unmanaged; },
            .clashingSite = [](const ExistingSite& host,
                               const QList<Domain>& among) { return siteNamed(among, host.name); },
            .everyAccountNote = [this](const ExistingSite& host) -> std::optional<QString> {
                return notes.contains(host.name) ? std::optional(notes[host.name]) : std::nullopt;
            },
            .importProblem = [this](const ExistingSite& host, const QList<Domain>&) -> std::optional<QString> {
                return problems.contains(host.name) ? std::optional(problems[host.name]) : std::nullopt;
            },
            .offloads = [this] { return offloads; },
            .databaseRunning =
                [this](const OffloadRecord& record) { return runningServers.contains(record.dbInstance.value_or("")); },
            .archiveUnfinished =
                [this](const OffloadRecord& record) { return unfinishedArchives.contains(record.domainName); },
            .folderSize = [](const QString& folder) { return folder.endsWith("big") ? "1.25 GB" : "12 KB"; },
            .databaseSize = [](const Domain& domain) { return domain.name == "a.t" ? "N/A" : "DB Not Found"; },
            .macDatabaseSize = [this](const Domain& domain) -> std::optional<QString> {
                return macDatabases.contains(domain.name) ? std::optional(macDatabases[domain.name]) : std::nullopt;
            },
            .vhostConfig =
                [](const Domain& domain) {
                    return "<VirtualHost *:80>\n    ServerName " + domain.name + "\n</VirtualHost>";
                },
        };
    }
};

} // namespace

TEST(List, ShowsEachSiteWithItsSchemeAndWhatIsAmiss)
{
    TemporaryFolder folders;
    const QString shop = folders.write("shop/index.php", "").chopped(10);
    FakeListing fake;
    fake.sites = {site("shop.test", shop), site("plain.test", {.path = shop, .ssl = false}),
                  site("gone.test", folders.file("gone")), site("away.test", folders.file("away"))};
    fake.offloads = {{"away.test", offload("away.test", OffloadMode::archive)}};
    fake.unmanaged = {{.name = "plain.test"}, {.name = "other.test"}};

    const Printed printed =
        ranAs({"list"}, [&](const Invocation& invocation) { return Commands::list(invocation, fake.listing()); });
    EXPECT_EQ(printed.status, 0);
    EXPECT_THAT(printed.lines(),
                ElementsAre("Found 4 host(s):", "  https://shop.test  ->  " + shop,
                            "  http://plain.test  ->  " + shop + "  [name also served outside Vintora]",
                            "  https://gone.test  ->  " + folders.file("gone") + "  [missing folder]",
                            "  https://away.test  ->  " + folders.file("away"),
                            "2 other site(s) are served outside Vintora: vnta list --unmanaged"));
}

TEST(List, AnEmptyListStillTellsOfOtherSites)
{
    FakeListing fake;
    EXPECT_THAT(
        ranAs({"list"}, [&](const Invocation& invocation) { return Commands::list(invocation, fake.listing()); })
            .lines(),
        ElementsAre("No hosts found."));
    fake.unmanaged = {{.name = "other.test"}};
    EXPECT_THAT(
        ranAs({"list"}, [&](const Invocation& invocation) { return Commands::list(invocation, fake.listing()); })
            .lines(),
        ElementsAre("No hosts found.", "1 other site(s) are served outside Vintora: vnta list --unmanaged"));
}

TEST(List, RefusesOtherWords)
{
    FakeListing fake;
    for (const QStringList& line : {QStringList{"list", "--all"}, QStringList{"list", "--unmanaged", "extra"}}) {
        const Printed printed =
            ranAs(line, [&](const Invocation& invocation) { return Commands::list(invocation, fake.listing()); });
        EXPECT_EQ(printed.status, 1);
        EXPECT_THAT(printed.lines(), ElementsAre("Usage: vnta list [--unmanaged]"));
    }
}

TEST(ListUnmanaged, SaysWhatImportingEachHostWouldMean)
{
    FakeListing fake;
    fake.sites = {site("shop.test", "/Users/me/Sites/shop")};
    fake.unmanaged = {
        {.name = "shop.test",
         .aliases = {"www.shop.test", "shop.local"},
         .documentRoot = "/srv/shop",
         .ports = {"80", "443"},
         .locations = {{"/opt/homebrew/etc/httpd/extra/httpd-vhosts.conf", 12}, {"/etc/other.conf", 3}}},
        {.name = "", .keptReason = "It is Apache's fallback host."},
        {.name = "broken.test", .documentRoot = "/srv/broken"},
        {.name = "team.test", .documentRoot = "/srv/team"},
    };
    fake.notes = {{"team.test", "from the every-account list"}};
    fake.problems = {{"broken.test", "Its folder /srv/broken does not exist."}};

    const Printed printed = ranAs({"list", "--unmanaged"}, [&](const Invocation& invocation) {
        return Commands::list(invocation, fake.listing());
    });
    EXPECT_EQ(printed.status, 0);
    EXPECT_THAT(
        printed.lines(),
        ElementsAre(
            "Found 4 site(s) Vintora does not manage:", "  https://shop.test  ->  /srv/shop",
            "      aliases: www.shop.test shop.local",
            "      warning: same name as Vintora's shop.test; only one of them is reached",
            "      simple site: vnta import shop.test", "      /opt/homebrew/etc/httpd/extra/httpd-vhosts.conf:12",
            "      /etc/other.conf:3", "  http://Site without a name  ->  (no folder)",
            "      kept as it is: It is Apache's fallback host.", "  http://broken.test  ->  /srv/broken",
            "      cannot be imported: Its folder /srv/broken does not exist.", "  http://team.test  ->  /srv/team",
            "      from the every-account list", "      simple site: vnta import team.test"));
}

TEST(ListUnmanaged, NoneToShow)
{
    FakeListing fake;
    EXPECT_THAT(ranAs({"list", "--unmanaged"},
                      [&](const Invocation& invocation) { return Commands::list(invocation, fake.listing()); })
                    .lines(),
                ElementsAre("No other sites: Apache serves only Vintora's."));
}

TEST(Stats, TabulatesSizesAndOffloadStatesInListOrder)
{
    FakeListing fake;
    fake.sites = {site("a.t", "/s/a"), site("archived.test", {.path = "/s/big", .ssl = false}),
                  site("drive.test", "/s/d"), site("stopped.test", "/s/s"), site("nodb.test", "/s/n")};
    fake.offloads = {{"archived.test", offload("archived.test", OffloadMode::archive)},
                     {"drive.test", offload("drive.test", OffloadMode::external, "0000000a")},
                     {"stopped.test", offload("stopped.test", OffloadMode::external, "0000000b")},
                     {"nodb.test", offload("nodb.test", OffloadMode::external)}};
    fake.runningServers = {"0000000a"};

    const Printed printed = ranAs(
        {"stats", "extra"}, [&](const Invocation& invocation) { return Commands::stats(invocation, fake.listing()); });
    EXPECT_EQ(printed.status, 0);
    EXPECT_THAT(printed.lines(), ElementsAre("DOMAIN        FOLDER  DATABASE     SSL  OFFLOAD",
                                             "-----------------------------------------------",
                                             "a.t           12 KB   N/A          yes  -",
                                             "archived.test 1.25 GB DB Not Found no   archived",
                                             "drive.test    12 KB   DB Not Found yes  on drive",
                                             "stopped.test  12 KB   DB Not Found yes  on drive (db stopped)",
                                             "nodb.test     12 KB   DB Not Found yes  on drive"));
}

// An archive cut short before it emptied the project folder left the site's files on the Mac, and its database too
// when the cut came before the drop: the table must not call it archived, nor a database there gone, and the note
// says which copy to keep. A finished archive's database on the Mac is not the site's.
TEST(Stats, AnUnfinishedArchiveIsNotCalledArchived)
{
    FakeListing fake;
    fake.sites = {site("shop.test", "/s/shop"), site("cut.test", "/s/cut"), site("blog.test", "/s/blog")};
    const auto archived = [](const QString& name) {
        OffloadRecord record = offload(name, OffloadMode::archive);
        record.database = "db";
        record.offloadPath = "/Volumes/T7/" + name;
        return record;
    };
    fake.offloads = {
        {"shop.test", archived("shop.test")}, {"cut.test", archived("cut.test")}, {"blog.test", archived("blog.test")}};
    fake.unfinishedArchives = {"shop.test", "cut.test"};
    fake.macDatabases = {{"shop.test", "2.5 MB"}, {"blog.test", "1.0 MB"}};

    const Printed printed =
        ranAs({"stats"}, [&](const Invocation& invocation) { return Commands::stats(invocation, fake.listing()); });
    const QString note = "The archive of %1 was never finished: its project folder was not emptied, so the files on "
                         "the Mac, and its databases where the Mac still has them, are the site's. Delete none of "
                         "them; `vnta restore-site %1` keeps them as they are.";
    EXPECT_THAT(printed.lines(),
                ElementsAre("DOMAIN    FOLDER DATABASE     SSL  OFFLOAD", "------------------------------------------",
                            "shop.test 12 KB  2.5 MB       yes  archive unfinished",
                            "cut.test  12 KB  DB Not Found yes  archive unfinished",
                            "blog.test 12 KB  DB Not Found yes  archived", note.arg("shop.test"),
                            note.arg("cut.test")));
}

TEST(Stats, ShortNamesKeepTheHeaderWidths)
{
    FakeListing fake;
    fake.sites = {site("a.t", "/s/a")};
    EXPECT_THAT(
        ranAs({"stats"}, [&](const Invocation& invocation) { return Commands::stats(invocation, fake.listing()); })
            .lines(),
        ElementsAre("DOMAIN FOLDER DATABASE SSL  OFFLOAD", "-----------------------------------",
                    "a.t    12 KB  N/A      yes  -"));
    fake.sites.clear();
    EXPECT_THAT(
        ranAs({"stats"}, [&](const Invocation& invocation) { return Commands::stats(invocation, fake.listing()); })
            .lines(),
        ElementsAre("No hosts found."));
}

TEST(Info, PrintsTheVirtualHostOfTheExactName)
{
    FakeListing fake;
    fake.sites = {site("shop.test", "/s")};
    const Printed found = ranAs({"info", "shop.test"}, [&](const Invocation& invocation) {
        return Commands::info(invocation, fake.listing());
    });
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.text, "<VirtualHost *:80>\n    ServerName shop.test\n</VirtualHost>\n");

    const Printed missing = ranAs({"info", "Shop.test"}, [&](const Invocation& invocation) {
        return Commands::info(invocation, fake.listing());
    });
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.lines(), ElementsAre("Error: Host 'Shop.test' not found."));

    EXPECT_THAT(
        ranAs({"info"}, [&](const Invocation& invocation) { return Commands::info(invocation, fake.listing()); })
            .lines(),
        ElementsAre("Usage: vnta info <name>"));
}
