/*
 * Checks that offload records survive damage, deletion and outside edits of the file they are kept
 * in, and that the manager runs one operation at a time. The fixture tests work on real files in a
 * temporary folder: a test plants or removes the records file, builds a manager on it, changes
 * records through the manager, then compares the file and the manager's own copy. The last two
 * tests need no manager and cover an error text and the metadata file of an offload folder.
 */
#include "Kit/FakeClock.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Offload/OffloadError.h"
#include "VintoraCore/Offload/OffloadManager.h"
#include "VintoraCore/Offload/OffloadMetadata.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;

namespace {

OffloadRecord record(const QString& name, const QString& offloadPath, OffloadMode mode = OffloadMode::external)
{
    return {.domainName = name,
            .originalPath = "/Users/me/Sites/" + name,
            .offloadPath = offloadPath,
            .offloadDate = QDateTime(QDate(2025, 1, 5), QTime(12, 0), Qt::UTC),
            .mode = mode};
}

// The manager receives `store`, `busy` and `clock` as pointers, so they live in the fixture, which
// outlasts the managers the tests hold as locals. `folder` must stay declared before `file`, whose
// initializer calls it.
struct OffloadManagerState : testing::Test {
    TemporaryFolder folder;
    QString file = folder.file("offload-states.json");
    OffloadRecordStore store;
    BusyTracker busy;
    FakeClock clock;

    std::unique_ptr<OffloadManager> make()
    {
        return std::make_unique<OffloadManager>(OffloadManager::Setting{
            .recordsFile = file,
            .offlineFolder = folder.file("offline"),
            .store = &store,
            .busy = &busy,
            .clock = &clock,
            .journal = FolderRenameJournalStore(folder.file("folder-rename.json")),
        });
    }

    // Lists plain files only, so the "offline" folder never shows up, and sorted by name as QDir
    // does by default, which the ordered `ElementsAre` relies on.
    QStringList names() const { return QDir(folder.path()).entryList(QDir::Files); }
};

TEST_F(OffloadManagerState, KeepsADamagedRecordsFileAsideInsteadOfWritingOverIt)
{
    // Valid JSON with an unknown mode: one record that does not decode makes the whole file count
    // as unreadable.
    folder.write("offload-states.json", R"({"shop.test": {"domainName": "shop.test", "mode": "tape"}})");
    auto manager = make();
    EXPECT_TRUE(manager->records().isEmpty());

    manager->setRecords({{"blog.test", record("blog.test", "/Volumes/T7/blog")}});
    manager->persistState();

    // The exact suffix can be expected because the manager takes its time from the fake clock. The
    // full list also shows that saving leaves no other file behind.
    EXPECT_THAT(names(), ElementsAre("offload-states.json", "offload-states.json.unreadable-20261221-042936"));
    EXPECT_EQ(folder.read("offload-states.json.unreadable-20261221-042936"),
              R"({"shop.test": {"domainName": "shop.test", "mode": "tape"}})");
    EXPECT_EQ(OffloadRecords::read(file)->keys(), QStringList{"blog.test"});
}

TEST_F(OffloadManagerState, AnUpdateKeepsWhatAnotherProgramSavedMeanwhile)
{
    auto manager = make();
    manager->updateRecords([](auto& records) { records.insert("a.test", record("a.test", "/Volumes/T7/a")); });
    // Written past the manager, whose own copy still holds just a.test.
    OffloadRecords::write(
        {{"a.test", record("a.test", "/Volumes/T7/a")}, {"b.test", record("b.test", "/Volumes/T7/b")}}, file);

    // The change has to be applied to what the file holds now: {a, b} without a leaves b. Applied
    // to the manager's copy, {a} without a would leave nothing and b.test would be lost.
    manager->updateRecords([](auto& records) { records.remove("a.test"); });

    EXPECT_EQ(OffloadRecords::read(file)->keys(), QStringList{"b.test"});
    EXPECT_EQ(manager->records().keys(), QStringList{"b.test"});
}

TEST_F(OffloadManagerState, AnUpdateAfterTheFileWasDeletedKeepsEveryOtherRecord)
{
    OffloadRecords::write({{"a.test", record("a.test", "/Volumes/T7/a")}}, file);
    auto manager = make();
    // A missing file must not be read as "no records": the update then builds on the manager's
    // copy, so a.test stays beside the new b.test.
    QFile::remove(file);

    manager->updateRecords([](auto& records) { records.insert("b.test", record("b.test", "/Volumes/T7/b")); });

    EXPECT_EQ(OffloadRecords::read(file)->keys(), QStringList({"a.test", "b.test"}));
    EXPECT_EQ(manager->records().keys(), QStringList({"a.test", "b.test"}));
}

TEST_F(OffloadManagerState, ReloadKeepsTheRecordsWhenTheFileIsGoneOrDamaged)
{
    OffloadRecords::write({{"a.test", record("a.test", "/Volumes/T7/a")}}, file);
    auto manager = make();
    QFile::remove(file);
    manager->reloadState();
    EXPECT_EQ(manager->records().keys(), QStringList{"a.test"});
    folder.write("offload-states.json", "{");
    manager->reloadState();
    EXPECT_EQ(manager->records().keys(), QStringList{"a.test"});
}

TEST_F(OffloadManagerState, LoadingWritesTheOfflineNoticeOfEveryExternalOffload)
{
    OffloadRecords::write({{"a.test", record("a.test", "/Volumes/T7/a")},
                           {"b.test", record("b.test", "/Volumes/T7/b", OffloadMode::archive)}},
                          file);
    // The manager is discarded at once, so constructing it must be enough to write the page.
    // b.test is an archive and gets none.
    make();
    EXPECT_THAT(QDir(folder.file("offline")).entryList(QDir::Files), ElementsAre("a.test.html"));
}

TEST_F(OffloadManagerState, GroupsAreTheRecordsOfOneOffloadFolderByName)
{
    auto manager = make();
    // "/Volumes/T7/shopfront" begins with "/Volumes/T7/shop", so matching folders by prefix would
    // wrongly pull c.test into the group.
    manager->setRecords({{"b.test", record("b.test", "/Volumes/T7/shop")},
                         {"a.test", record("a.test", "/Volumes/T7/shop")},
                         {"c.test", record("c.test", "/Volumes/T7/shopfront")}});
    QStringList group;
    for (const auto& member : manager->groupRecords(record("x.test", "/Volumes/T7/shop")))
        group.append(member.domainName);
    EXPECT_THAT(group, ElementsAre("a.test", "b.test"));
    // With no record in that folder the group is the given record itself, so callers can count on
    // at least one member. Above, where others matched, x.test was not added.
    EXPECT_EQ(manager->groupRecords(record("x.test", "/elsewhere")).first().domainName, "x.test");
}

TEST_F(OffloadManagerState, AdmitsOneOperationAtATimeAndFreesTheSlotWhateverHappens)
{
    auto manager = make();
    const OffloadTask task{.domainName = "shop.test", .operation = "Archiving"};
    EXPECT_EQ(task.shortLabel(), "Archiving shop.test");

    EXPECT_THROW(runAsTask(*manager, task,
                           [&] {
                               EXPECT_EQ(busy.activeLabels(), QStringList{"Offload"});
                               EXPECT_EQ(manager->activeTask(), task);
                               // The nested call is refused even for an equal task. Its error is
                               // caught to check the kind, then rethrown so that it leaves the
                               // outer `runAsTask` too, which must free the slot on that path.
                               try {
                                   runAsTask(*manager, task, [] {});
                               } catch (const OffloadError& error) {
                                   EXPECT_EQ(error.kind(), OffloadError::Kind::alreadyProcessing);
                                   throw;
                               }
                           }),
                 OffloadError);
    EXPECT_FALSE(manager->isProcessing());
    EXPECT_FALSE(busy.isBusy());
    EXPECT_EQ(manager->activeTask(), std::nullopt);
}

TEST(OffloadErrorText, WritesGigabytesWithAFullStop)
{
    // A gigabyte is 1024³ bytes here: 1610612736 / 1073741824 = 1.5 and 536870912 / 1073741824 =
    // 0.5.
    EXPECT_EQ(OffloadError::insufficientSpace(1610612736, 536870912).message(),
              "Insufficient space: need 1.5 GB, have 0.5 GB free");
}

TEST(OffloadMetadataFile, RoundTripsAGroupAndRefusesWhatDoesNotDecode)
{
    TemporaryFolder folder;
    // The date is no calendar date, yet must come back unchanged, so it is kept as text and not
    // parsed. One member has a database and one has none, which covers both forms of the optional
    // field.
    const OffloadMetadata metadata{
        .name = "shop",
        .originalPath = "/Users/me/Sites/shop/public",
        .offloadDate = "2025-13-40",
        .mode = OffloadMode::external,
        .dbInstance = "0a1b2c3d",
        .groupName = "shop",
        .members =
            QList<GroupMember>{{.name = "a.test", .originalPath = "/Users/me/Sites/shop/public"},
                               {.name = "b.test", .originalPath = "/Users/me/Sites/shop/public", .database = "b"}},
        .docrootSubpath = "public",
    };
    metadata.write(folder.path());
    EXPECT_EQ(OffloadMetadata::read(folder.path()), metadata);
    EXPECT_TRUE(folder.read("offload.json").contains("\n    \"name\""));

    // In turn: an unknown mode, a number where the date's text belongs, and a member without its
    // original path. The last shows that one bad member refuses the whole file instead of being
    // skipped.
    for (const char* broken : {R"({"name": "shop", "originalPath": "/x", "offloadDate": "2025-01-05", "mode": "tape"})",
                               R"({"name": "shop", "originalPath": "/x", "offloadDate": 3, "mode": "external"})",
                               R"({"name": "shop", "originalPath": "/x", "offloadDate": "2025-01-05",
                                   "mode": "external", "members": [{"name": "a.test"}]})"}) {
        SCOPED_TRACE(broken);
        // Replaces the good file written above, so the empty result comes from the content and not
        // from a missing file.
        folder.write("offload.json", broken);
        EXPECT_EQ(OffloadMetadata::read(folder.path()), std::nullopt);
    }
}

} // namespace
