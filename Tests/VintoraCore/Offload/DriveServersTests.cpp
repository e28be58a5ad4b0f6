#include "VintoraCore/Offload/DriveServers.h"

#include "Kit/TemporaryFolder.h"

#include <QDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;

namespace {

// Servers that do what they are told and say what was asked of them.
class FakeControl final : public DriveServerControl {
public:
    QSet<QString> running;
    QSet<QString> crashing;
    QSet<QString> stale;
    QStringList calls;
    QList<QList<ExternalDatabase::ActiveWork>> workAnswers;
    mutable int workAsked = 0;

    bool isRunning(const QString& id) const override { return running.contains(id); }
    std::optional<QString> crashReport(const QString& id) const override
    {
        return crashing.contains(id) ? std::optional<QString>("") : std::nullopt;
    }
    bool start(const QString& id, const QString&, bool) override
    {
        calls << "start " + id;
        if (crashing.contains(id))
            throw Error("crashed");
        running.insert(id);
        return stale.contains(id);
    }
    StopOutcome stop(const QString& id) override
    {
        calls << "stop " + id;
        return running.remove(id) ? StopOutcome::clean : StopOutcome::notRunning;
    }
    void restart(const QString& id, const QString&) override { calls << "restart " + id; }
    bool discard(const QString& id) override
    {
        calls << "discard " + id;
        return running.remove(id);
    }
    void removeAgent(const QString&) override {}
    QList<ExternalDatabase::ActiveWork> activeWork(const QString&) const override
    {
        return workAnswers.isEmpty() ? QList<ExternalDatabase::ActiveWork>{}
                                     : workAnswers.value(std::min<int>(workAsked++, workAnswers.size() - 1));
    }
    QString socketPath(const QString& id) const override { return "/run/it's/" + id + ".sock"; }
};

struct Servers : testing::Test {
    TemporaryFolder folder;
    QString work = folder.file("Volumes/Work");
    QString data = folder.file("Volumes/Data");
    QMap<QString, OffloadRecord> records;
    FakeControl control;
    FolderRenameJournalStore journal{folder.file("folder-rename.json")};
    int pauses = 0;
    bool severalPeople = false;
    bool routerRuns = true;

    void SetUp() override
    {
        add("a.test", work + "/Sites/shop", "0000000a", "shop");
        add("b.test", work + "/Sites/shop", "0000000a", "blog");
        add("c.test", folder.file("Volumes/Data2/c"), "0000000c", "c");
        QDir().mkpath(work + "/Sites/.vintora-db/data");
        QDir().mkpath(work + "/Sites/shop/site");
    }

    void add(const QString& name, const QString& offloadPath, const QString& id, const QString& database)
    {
        records.insert(name, {.domainName = name,
                              .originalPath = folder.file("Sites/" + name),
                              .offloadPath = offloadPath,
                              .database = database,
                              .mode = OffloadMode::external,
                              .dbInstance = id});
    }

    DriveServers servers()
    {
        return DriveServers({.records = [this] { return records; },
                             .control = &control,
                             .journal = journal,
                             .pause = [this] { ++pauses; },
                             .severalPeople = [this] { return severalPeople; },
                             .routerRuns = [this] { return routerRuns; }});
    }
};

TEST_F(Servers, StartsEachConnectedServerOnceAndNamesWhatAPulledDriveLeftRunning)
{
    control.stale.insert("0000000a");
    EXPECT_THAT(servers().startAll(false), ElementsAre("a.test", "b.test"));
    EXPECT_THAT(control.calls, ElementsAre("start 0000000a"));

    control.calls.clear();
    journal.write({.from = work + "/Sites", .to = work + "/Sites2"});
    EXPECT_TRUE(servers().startAll(false).isEmpty());
    EXPECT_TRUE(control.calls.isEmpty());
}

TEST_F(Servers, DiscardsOnlyTheServersOfAVolumeThatIsGone)
{
    control.running = {"0000000a", "0000000c"};
    EXPECT_TRUE(servers().discardDisconnected(work).isEmpty());
    EXPECT_THAT(servers().discardDisconnected(data), ElementsAre());
    EXPECT_THAT(servers().discardDisconnected(data + "2/"), ElementsAre("c.test"));
    EXPECT_THAT(control.calls, ElementsAre("discard 0000000c"));
    EXPECT_EQ(DriveServers::disconnectWarning({"c.test"}),
              "The database server for c.test was still running, so it has been stopped. Recent database changes may "
              "be lost. The database is recovered when the drive is connected again. Use Eject in the Vintora drive "
              "menu before unplugging.");
}

TEST_F(Servers, NamesTheWorkThatRunsAndWaitsForItAWhile)
{
    control.running.insert("0000000a");
    const ExternalDatabase::ActiveWork query{.database = "blog", .seconds = 12, .statement = "UPDATE x"};
    const ExternalDatabase::ActiveWork stray{.database = "other", .seconds = 30};
    control.workAnswers = {{query, stray}, {query}, {query}, {}};

    bool told = false;
    EXPECT_TRUE(servers().settledWork(work, [&] { told = true; }).isEmpty());
    EXPECT_TRUE(told);
    EXPECT_EQ(pauses, 3);

    control.workAsked = 0;
    control.workAnswers = {{query, stray}};
    EXPECT_THAT(servers().activeWork(work), ElementsAre("b.test: " + query.description(), stray.description()));
    EXPECT_THAT(servers().runningSites(), ElementsAre("a.test", "b.test"));
}

TEST_F(Servers, HintsWhatToDoFromTheSiteOrItsDriveCopy)
{
    const QString lead = "Vintora: a.test is offloaded to an external drive. ";
    control.running.insert("0000000a");
    EXPECT_EQ(servers().databaseHint(work + "/Sites/shop/site/public"), std::nullopt);
    EXPECT_EQ(servers().databaseHint(folder.file("Sites/a.test")), std::nullopt);
    EXPECT_EQ(servers().databaseHint(folder.file("Sites/a.testing")), std::nullopt);

    routerRuns = false;
    EXPECT_EQ(
        servers().databaseHint(work + "/Sites/shop/site"),
        lead
            + "Its database is on the drive's server, which drush, wp, artisan and mysql reach only while the "
              "Vintora Drive Helper runs; without it they fail with 'Unknown database'. Start the helper: open -b "
              "dev.ardentine.vintora.helper");
    severalPeople = true;
    EXPECT_THAT(servers().databaseHint(work + "/Sites/shop/site")->toStdString(),
                testing::HasSubstr("mysql -S '/run/it'\\''s/0000000a.sock', and"));
    control.running.clear();
    EXPECT_THAT(servers().databaseHint(work + "/Sites/shop/site")->toStdString(),
                testing::HasSubstr("is stopped (database commands fail"));
    QDir(work + "/Sites/shop/site").removeRecursively();
    EXPECT_EQ(servers().databaseHint(folder.file("Sites/a.test")),
              lead
                  + "The drive is not connected, so the site's files and database are unavailable. Connect an external "
                    "drive.");
}

} // namespace
