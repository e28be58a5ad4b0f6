#include "Kit/Matchers.h"
#include "Kit/Printing.h"
#include "OffloadWorld.h"
#include "VintoraCore/Offload/OffloadError.h"
#include "VintoraCore/Offload/OffloadMetadata.h"
#include "VintoraCore/Offload/OffloadRecovery.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

QMap<QString, OffloadRecord> recordsIn(const QString& file)
{
    return OffloadRecords::read(file).value_or(QMap<QString, OffloadRecord>());
}

// The site as it was before the offload: the files, the database on the Mac, the site list and no record.
void expectBackHome(OffloadWorld& world, const QMap<QString, QString>& original)
{
    EXPECT_EQ(treeOf(world.project), original);
    EXPECT_EQ(world.databases.tables("shop", std::nullopt), 12);
    EXPECT_EQ(world.sites().first().path, world.project + "/public");
    EXPECT_TRUE(recordsIn(world.recordsFile).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(world.offloadFolder()));
    EXPECT_TRUE(QFileInfo::exists(world.home + "/Sites/db-dumps/shop.test/shop-old.sql"));
}

TEST(Restore, BringsEitherKindOfOffloadBackWhole)
{
    for (const OffloadMode mode : {OffloadMode::external, OffloadMode::archive}) {
        SCOPED_TRACE(offloadModeName(mode).toStdString());
        OffloadWorld world;
        const auto original = treeOf(world.project);
        world.offload(mode);
        EXPECT_FALSE(OffloadRecovery::archiveUnfinished(recordsIn(world.recordsFile)["shop.test"], world.runner));
        const QString id = ExternalDatabase::instanceID(world.drive);
        // What a restore killed while it deleted the server's folder left aside.
        world.folder.write("Volumes/T7/.vintora-db.removing/data/ibdata1", "");

        world.restore();

        expectBackHome(world, original);
        EXPECT_FALSE(world.databases.databaseExists("shop", id));
        EXPECT_FALSE(QFileInfo::exists(world.folder.file("offline/shop.test.html")));
        if (mode == OffloadMode::external) {
            EXPECT_THAT(world.databases.retired, ElementsAre(id));
            EXPECT_FALSE(QFileInfo::exists(world.drive + "/.vintora-db"));
            EXPECT_FALSE(QFileInfo::exists(world.drive + "/.vintora-db.removing"));
        }
    }
}

// Killed at any step, the site is whole on one side and the records say which; a rerun, or for a run killed after
// the records let go of the site nothing at all, brings it home.
TEST(Restore, AKilledRunCanBeRunAgain)
{
    for (const OffloadMode mode : {OffloadMode::external, OffloadMode::archive}) {
        for (int step = 1;; ++step) {
            SCOPED_TRACE(
                QStringLiteral("%1 restore killed at step %2").arg(offloadModeName(mode)).arg(step).toStdString());
            OffloadWorld world;
            const auto original = treeOf(world.project);
            world.offload(mode);
            if (!killedIn([&] { world.restore(killAtStep(step)); }))
                break;

            if (recordsIn(world.recordsFile).contains("shop.test")) {
                EXPECT_TRUE(QFileInfo::exists(OffloadMetadata::fileIn(world.offloadFolder())));
                // A database that the killed run copied back, whole or not, is the rerun's to make again.
                EXPECT_EQ(failureOf([&] { world.restore(); }), "");
            }
            EXPECT_EQ(treeOf(world.project), original);
            EXPECT_EQ(world.databases.tables("shop", std::nullopt), 12);
            EXPECT_TRUE(recordsIn(world.recordsFile).isEmpty());
        }
    }
}

TEST(Restore, RefusesBeforeChangingAnything)
{
    struct Case {
        const char* name;
        OffloadMode mode;
        std::function<void(OffloadWorld&)> plant;
        QString message;
    };
    for (const auto& [name, mode, plant, message] : {
             Case{"no record", OffloadMode::external,
                  [](OffloadWorld& w) {
                      QFile::remove(w.recordsFile);
                      w.store.setRecords({});
                  },
                  "Command failed: shop.test is served from "},
             Case{"drive away", OffloadMode::external,
                  [](OffloadWorld& w) { QDir(w.drive).rename("shop.test", "elsewhere"); },
                  "Drive is not accessible at: "},
             Case{"tampered metadata", OffloadMode::external,
                  [](OffloadWorld& w) {
                      auto metadata = *OffloadMetadata::read(w.offloadFolder());
                      metadata.originalPath = w.home + "/public";
                      metadata.docrootSubpath = "public";
                      metadata.write(w.offloadFolder());
                  },
                  "Command failed: offload.json was not used, its folder of shop.test is not valid. Was the drive "
                  "modified?"},
             Case{"local database in the way", OffloadMode::archive,
                  [](OffloadWorld& w) { w.databases.create("shop", 3); },
                  "Database import failed: A local database 'shop' with tables already exists. Drop or rename it, "
                  "then restore again."},
             Case{"local database in the way of the drive's copy", OffloadMode::external,
                  [](OffloadWorld& w) { w.databases.create("shop", 3); },
                  "Database import failed: A local database 'shop' with tables already exists and differs from the "
                  "copy on the drive. The site may have written to either: keep both, rename the Mac's"},
             Case{"local database, and the drive's server without it", OffloadMode::external,
                  [](OffloadWorld& w) {
                      w.databases.create("shop", 3);
                      QFile::remove(w.databases.file("shop", recordsIn(w.recordsFile)["shop.test"].dbInstance));
                  },
                  "Database import failed: A local database 'shop' with tables already exists, and the drive's "
                  "database server has no copy of it: the Mac's database is the only one. Keep it; do not drop it."},
             Case{"dump gone from the drive", OffloadMode::archive,
                  [](OffloadWorld& w) {
                      const auto record = recordsIn(w.recordsFile)["shop.test"];
                      QDir(w.offloadFolder() + u'/' + *record.dumpFolder).removeRecursively();
                  },
                  "Database import failed: Dump of 'shop' not found: "},
             Case{"no drive server recorded", OffloadMode::external,
                  [](OffloadWorld& w) {
                      auto records = recordsIn(w.recordsFile);
                      records["shop.test"].dbInstance.reset();
                      OffloadRecords::write(records, w.recordsFile);
                      auto metadata = *OffloadMetadata::read(w.offloadFolder());
                      metadata.dbInstance.reset();
                      metadata.write(w.offloadFolder());
                  },
                  "Database import failed: No drive database server is recorded for 'shop'."},
         }) {
        SCOPED_TRACE(name);
        OffloadWorld world;
        world.offload(mode);
        plant(world);
        const auto planted = treeOf(world.drive);
        EXPECT_THAT(failureOf([&] { world.restore(); }), ContainsText(message));
        EXPECT_EQ(treeOf(world.drive), planted);
    }
}

// The drive's databases go before the records do, so a run stopped between the two is still recorded, and its rerun
// keeps the Mac's copy and finishes.
TEST(Restore, AFailedSaveOfTheRecordsStopsBeforeTheDriveFilesAndARerunFinishes)
{
    OffloadWorld world;
    const auto original = treeOf(world.project);
    world.offload(OffloadMode::external);
    const QString id = ExternalDatabase::instanceID(world.drive);
    const auto drive = treeOf(world.drive);
    auto owner = world.manager();
    const QString blocked = world.folder.write("blocker", "") + "/offload-states.json";
    QFile::copy(world.recordsFile, world.folder.file("kept.json"));
    // The store knows the records; the file it would save them to cannot be written.
    OffloadManager manager({.recordsFile = blocked,
                            .offlineFolder = world.folder.file("offline"),
                            .store = &world.store,
                            .busy = &world.busy,
                            .clock = &world.clock,
                            .journal = FolderRenameJournalStore(world.folder.file("folder-rename.json"))});
    world.store.setRecords(recordsIn(world.folder.file("kept.json")));
    EXPECT_NE(failureOf([&] {
                  RestoreProcedure(manager, world.databases, world.runner, world.surroundings())
                      .restore(site("shop.test", QString()));
              }),
              "");
    EXPECT_EQ(treeOf(world.drive), drive);
    EXPECT_TRUE(world.store.records().contains("shop.test"));
    // The note of the copy it is about to make cannot be saved either, so nothing was copied or dropped.
    EXPECT_TRUE(world.databases.databaseExists("shop", id));
    EXPECT_FALSE(world.databases.databaseExists("shop", std::nullopt));

    EXPECT_EQ(failureOf([&] { world.restore(); }), "");
    expectBackHome(world, original);
}

// Records cut short say nothing of which sites are offloaded: neither the restore nor the next offload may act on
// what this process remembers, nor set the file aside and write over it.
TEST(Restore, RecordsThatDoNotDecodeHoldTheRestoreAndTheNextOffload)
{
    OffloadWorld world;
    world.offload(OffloadMode::external);
    QFile file(world.recordsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray cut = file.readAll().chopped(9);
    file.close();
    world.folder.write("offload-states.json", cut);
    const auto drive = treeOf(world.drive);

    const QString held = "The offload records cannot be read: " + world.recordsFile;
    EXPECT_THAT(failureOf([&] { world.restore(); }), ContainsText(held));
    EXPECT_THAT(failureOf([&] { world.offload(OffloadMode::external); }), ContainsText(held));
    EXPECT_EQ(treeOf(world.drive), drive);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), cut);
    EXPECT_THAT(QDir(world.folder.path()).entryList({"*.unreadable-*"}), IsEmpty());
}

// A database that a failed restore copied or imported onto the Mac is only part of the drive's: it goes again, so
// that the rerun is not told to drop or rename it.
TEST(Restore, AFailedRunDropsTheDatabaseItMadeAndARerunFinishes)
{
    OffloadWorld world;
    const auto original = treeOf(world.project);
    world.offload(OffloadMode::external);
    QDir(world.offloadFolder()).rename("site", "site-away");
    EXPECT_THAT(failureOf([&] { world.restore(); }), ContainsText("Site folder not found"));
    EXPECT_FALSE(world.databases.databaseExists("shop", std::nullopt));
    EXPECT_TRUE(world.databases.databaseExists("shop", ExternalDatabase::instanceID(world.drive)));

    QDir(world.offloadFolder()).rename("site-away", "site");
    EXPECT_EQ(failureOf([&] { world.restore(); }), "");
    expectBackHome(world, original);
}

TEST(Restore, AnArchiveWhoseDumpIsCutShortLeavesNoHalfDatabase)
{
    OffloadWorld world;
    world.offload(OffloadMode::archive);
    const OffloadRecord record = recordsIn(world.recordsFile)["shop.test"];
    const QString dump = world.offloadFolder() + '/' + *record.dumpFolder + '/' + *record.dumpFileName;
    QFile file(dump);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() / 2));
    file.close();

    EXPECT_THAT(failureOf([&] { world.restore(); }), ContainsText("Database import failed"));
    EXPECT_FALSE(world.databases.databaseExists("shop", std::nullopt));
    EXPECT_TRUE(recordsIn(world.recordsFile).contains("shop.test"));
}

TEST(Restore, AFailedDropOnTheDriveKeepsTheSiteRecorded)
{
    OffloadWorld world;
    world.offload(OffloadMode::external);
    world.databases.failing.insert("drop:shop");
    EXPECT_THAT(failureOf([&] { world.restore(); }), ContainsText("planted failure of drop:shop"));
    EXPECT_TRUE(recordsIn(world.recordsFile).contains("shop.test"));
    EXPECT_TRUE(QFileInfo::exists(OffloadMetadata::fileIn(world.offloadFolder())));
    EXPECT_TRUE(world.databases.databaseExists("shop", ExternalDatabase::instanceID(world.drive)));

    // The sites are served from the Mac's copy by then: the rerun keeps it and drops the drive's.
    world.databases.failing.clear();
    EXPECT_EQ(failureOf([&] { world.restore(); }), "");
    EXPECT_FALSE(world.databases.databaseExists("shop", ExternalDatabase::instanceID(world.drive)));
    EXPECT_GT(world.databases.tableCount("shop", std::nullopt), 0);
    EXPECT_FALSE(recordsIn(world.recordsFile).contains("shop.test"));
}

TEST(Restore, KeepsWhatTheUserPutAtTheOldPathAndWhatOthersStillUse)
{
    OffloadWorld world;
    world.offload(OffloadMode::external);
    const QString id = ExternalDatabase::instanceID(world.drive);
    // The user cloned the project again at its old path, and another Mac's offload shares the drive server.
    QFile::remove(world.project);
    world.folder.write("Users/me/Sites/shop/notes.txt", "mine");
    QDir().mkpath(world.drive + "/blog.test");
    OffloadMetadata{
        .name = "blog.test", .originalPath = "/Users/other/blog", .offloadDate = "2025-01-05", .dbInstance = id}
        .write(world.drive + "/blog.test");

    world.restore();

    EXPECT_EQ(world.folder.read("Users/me/Sites/shop/notes.txt"), "mine");
    EXPECT_TRUE(QFileInfo::exists(world.drive + "/.vintora-db/id"));
    EXPECT_FALSE(QFileInfo::exists(world.offloadFolder()));
}

TEST(Restore, NeverCopiesTheDriveCopyOntoItself)
{
    OffloadWorld world;
    world.offload(OffloadMode::external);
    // A link that the sync does not know as its own, written another way, still leads to the copy.
    QFile::remove(world.project);
    QFile::link(world.offloadFolder() + "/site/", world.project);

    EXPECT_EQ(failureOf([&] { world.restore(); }),
              "File transfer failed: " + world.project + " still leads to the copy on the drive, nothing was removed.");
    EXPECT_TRUE(QFileInfo::exists(world.offloadFolder() + "/site/public/index.php"));
    EXPECT_TRUE(recordsIn(world.recordsFile).contains("shop.test"));
}

// A row that reaches the drive's database after its copy came back, as from a request under way when the hold
// began, stops the restore with the drive's copy recorded as the site's, and the site online there again.
TEST(Restore, AWriteToTheDriveDuringTheRestoreIsRefusedAndTheDriveKeepsIt)
{
    OffloadWorld world;
    world.offload(OffloadMode::external);
    const QString id = ExternalDatabase::instanceID(world.drive);
    bool heldWhileCopying = false;
    const QString message = failureOf([&] {
        world.restore([&](OffloadManager& manager) {
            QObject::connect(&manager, &OffloadManager::progressChanged, [&](const QString& step) {
                if (step == "Copying database 'shop' back…")
                    heldWhileCopying = world.held() && world.heldAtSaves.last();
                if (step == "Restoring files…")
                    world.databases.write("shop", "row 13", id);
            });
        });
    });
    EXPECT_TRUE(heldWhileCopying);
    EXPECT_THAT(message, ContainsText("'shop' changed on the drive while it was being copied."));
    EXPECT_THAT(message, ContainsText("The site stays on the drive"));
    EXPECT_EQ(world.databases.tableChecksums("shop", id).value("all"), "12\nrow 13");
    EXPECT_FALSE(world.databases.databaseExists("shop", std::nullopt));
    EXPECT_TRUE(recordsIn(world.recordsFile).contains("shop.test"));
    EXPECT_EQ(world.sites().first().path, world.offloadFolder() + "/site/public");
    EXPECT_FALSE(world.held());
    EXPECT_FALSE(world.heldAtSaves.last());

    EXPECT_EQ(failureOf([&] { world.restore(); }), "");
    EXPECT_EQ(world.databases.tableChecksums("shop", std::nullopt).value("all"), "12\nrow 13");
}

// A copy back that lost a row is refused before the site points home, and the drive keeps the site's copy.
TEST(Restore, ACopyBackThatLosesARowIsRefusedAndTheDriveKeepsIt)
{
    OffloadWorld world;
    world.offload(OffloadMode::external);
    const auto record = recordsIn(world.recordsFile)["shop.test"];
    world.databases.write("shop", "row 13", record.dbInstance);
    world.databases.lossy.insert("shop");
    EXPECT_THAT(failureOf([&] { world.restore(); }),
                ContainsText("The tables of 'shop' on the Mac differ from the drive's after the copy."));
    EXPECT_EQ(world.databases.tableChecksums("shop", record.dbInstance).value("all"), "12\nrow 13");
    EXPECT_FALSE(world.databases.databaseExists("shop", std::nullopt));
    EXPECT_TRUE(recordsIn(world.recordsFile).contains("shop.test"));
    EXPECT_EQ(world.sites().first().path, record.servedPath());
    EXPECT_FALSE(world.held());
}

// A restore killed once it pointed the site home leaves the records naming the drive while the site writes to the
// Mac's copy: the rerun keeps the files edited and the rows written there since.
TEST(Restore, ARerunOnceTheSiteWasPointedHomeKeepsWhatItWroteThere)
{
    OffloadWorld world;
    world.offload(OffloadMode::external);
    ASSERT_TRUE(killedIn([&] {
        world.afterSave = [&] {
            if (world.sites().first().path == world.project + "/public")
                ::raise(SIGKILL);
        };
        world.restore();
    }));
    ASSERT_TRUE(recordsIn(world.recordsFile).contains("shop.test"));

    world.folder.write("Users/me/Sites/shop/public/index.php", "<?php echo 'edited';");
    world.databases.write("shop", "row 13");
    EXPECT_EQ(failureOf([&] { world.restore(); }), "");
    EXPECT_EQ(world.folder.read("Users/me/Sites/shop/public/index.php"), "<?php echo 'edited';");
    EXPECT_EQ(world.databases.tableChecksums("shop", std::nullopt).value("all"), "12\nrow 13");
    EXPECT_TRUE(recordsIn(world.recordsFile).isEmpty());
    EXPECT_FALSE(world.held());
}

// An offload killed after its switch to the drive, or whose drop of the Mac's copy failed, leaves that copy as it
// verified it while the site writes to the drive's: the restore brings the drive's back without asking, and refuses
// as before when the Mac's copy changed since, since it may then hold what the drive lacks.
TEST(Restore, TheMacsCopyThatAnOffloadLeftAfterItsSwitchGivesWayToTheDrives)
{
    for (const bool macWritten : {false, true}) {
        SCOPED_TRACE(macWritten ? "the Mac's copy written since" : "the Mac's copy as the offload left it");
        OffloadWorld world;
        ASSERT_TRUE(killedIn([&] { world.offload(OffloadMode::external, killAt("Dropping local database 'shop'…")); }));
        const auto record = recordsIn(world.recordsFile)["shop.test"];
        ASSERT_EQ(world.sites().first().path, record.servedPath());

        world.databases.write("shop", "row 13", record.dbInstance);
        world.folder.write("Volumes/T7/shop.test/site/public/upload.txt", "uploaded");
        if (macWritten)
            world.databases.write("shop", "row 13 on the Mac");

        const QString failure = failureOf([&] { world.restore(); });
        if (macWritten) {
            EXPECT_THAT(failure, ContainsText("differs from the copy on the drive"));
            EXPECT_EQ(world.databases.tableChecksums("shop", std::nullopt).value("all"), "12\nrow 13 on the Mac");
            EXPECT_EQ(world.databases.tableChecksums("shop", record.dbInstance).value("all"), "12\nrow 13");
            continue;
        }
        EXPECT_EQ(failure, "");
        EXPECT_EQ(world.databases.tableChecksums("shop", std::nullopt).value("all"), "12\nrow 13");
        EXPECT_EQ(world.folder.read("Users/me/Sites/shop/public/upload.txt"), "uploaded");
        EXPECT_EQ(world.sites().first().path, world.project + "/public");
        EXPECT_TRUE(recordsIn(world.recordsFile).isEmpty());
    }

    // The drop that failed leaves the same: the restore does what it would have done.
    OffloadWorld world;
    world.databases.failing.insert("drop:shop");
    EXPECT_THAT(failureOf([&] { world.offload(OffloadMode::external); }), ContainsText("planted failure of drop:shop"));
    world.databases.failing.clear();
    world.databases.write("shop", "row 13", recordsIn(world.recordsFile)["shop.test"].dbInstance);
    EXPECT_EQ(failureOf([&] { world.restore(); }), "");
    EXPECT_EQ(world.databases.tableChecksums("shop", std::nullopt).value("all"), "12\nrow 13");
}

// An archive offload killed once its record was saved, but before the project folder was emptied, left the site on
// the Mac: the restore keeps the files edited and the rows written there since, and says so.
TEST(Restore, AnArchiveKilledBeforeItsFolderWasEmptiedKeepsTheMacsCopy)
{
    for (const QString& step :
         {QStringLiteral("Dropping local database 'shop'…"), QStringLiteral("Resetting file permissions…")}) {
        SCOPED_TRACE(step.toStdString());
        OffloadWorld world;
        ASSERT_TRUE(killedIn([&] { world.offload(OffloadMode::archive, killAt(step)); }));
        ASSERT_TRUE(recordsIn(world.recordsFile).contains("shop.test"));
        EXPECT_TRUE(OffloadRecovery::archiveUnfinished(recordsIn(world.recordsFile)["shop.test"], world.runner));

        world.folder.write("Users/me/Sites/shop/public/index.php", "<?php echo 'edited';");
        const bool kept = world.databases.databaseExists("shop", std::nullopt);
        if (kept)
            world.databases.write("shop", "row 13");
        QStringList said;
        world.restore([&](OffloadManager& manager) {
            QObject::connect(&manager, &OffloadManager::progressChanged, [&](const QString& now) { said.append(now); });
        });

        EXPECT_EQ(world.folder.read("Users/me/Sites/shop/public/index.php"), "<?php echo 'edited';");
        EXPECT_EQ(world.databases.tableChecksums("shop", std::nullopt).value("all"), kept ? "12\nrow 13" : "12");
        EXPECT_THAT(said.join('\n'), ContainsText("The archive of shop.test was never finished"));
        EXPECT_THAT(said.join('\n'), ContainsText(kept ? "files and databases on the Mac were kept as they are"
                                                       : "databases that the Mac no longer had were made again"));
        EXPECT_TRUE(recordsIn(world.recordsFile).isEmpty());
        EXPECT_FALSE(world.held());
    }
}

// An offload killed before it saved its records leaves the site held with the Mac's copy whole; the restore that the
// notice points to only puts it online again.
TEST(Restore, EndsTheHoldOfAnOffloadKilledBeforeItMovedAnything)
{
    OffloadWorld world;
    const auto original = treeOf(world.project);
    ASSERT_TRUE(
        killedIn([&] { world.offload(OffloadMode::external, killAt("Transferring files — this may take a while…")); }));
    ASSERT_TRUE(world.held());

    QStringList said;
    world.restore([&](OffloadManager& manager) {
        QObject::connect(&manager, &OffloadManager::progressChanged, [&](const QString& now) { said.append(now); });
    });
    EXPECT_THAT(said, ElementsAre("shop.test was not offloaded: an offload of it stopped before it moved anything, "
                                  "and the site is served from the Mac again."));
    EXPECT_FALSE(world.held());
    EXPECT_FALSE(world.heldAtSaves.last());
    EXPECT_EQ(treeOf(world.project), original);
    EXPECT_EQ(world.databases.tables("shop", std::nullopt), 12);
}

// A site that the saved list serves from a drive copy no record names is sent to the recovery, never told to drop
// a database.
TEST(Restore, ASiteServedFromAnUnrecordedCopyIsSentToTheRecovery)
{
    OffloadWorld world;
    world.offload(OffloadMode::external);
    QFile::remove(world.recordsFile);
    world.store.setRecords({});
    const auto drive = treeOf(world.drive);

    for (const auto& run : std::initializer_list<std::function<void()>>{
             [&] { world.restore(); }, [&] { world.offload(OffloadMode::external); }}) {
        const QString message = failureOf(run);
        EXPECT_THAT(message, ContainsText("shop.test is served from " + world.offloadFolder()));
        EXPECT_THAT(message, ContainsText("`vnta recover-offload '" + world.offloadFolder() + "'`"));
        EXPECT_THAT(message, ContainsText("drop neither copy"));
    }
    EXPECT_EQ(treeOf(world.drive), drive);
}

TEST(OffloadMetadataChecks, NamesTheFirstFieldThatMayNotBeUsed)
{
    const OffloadMetadata good{
        .name = "shop.test", .originalPath = "/Users/me/Sites/shop", .offloadDate = "2025-01-05"};
    struct Case {
        const char* name;
        std::function<void(OffloadMetadata&)> change;
        std::optional<QString> problem;
    };
    for (const auto& [name, change, problem] : {
             Case{"as written", [](OffloadMetadata&) {}, std::nullopt},
             Case{"dump folder ..", [](OffloadMetadata& m) { m.dumpFolder = ".."; }, "dump folder of shop.test"},
             Case{"trailing hyphen", [](OffloadMetadata& m) { m.name = "shop-"; }, "site name 'shop-'"},
             Case{"underscore first", [](OffloadMetadata& m) { m.name = "_shop"; }, std::nullopt},
             Case{"upper-case server id", [](OffloadMetadata& m) { m.dbInstance = "ABCDEF12"; }, "database server id"},
             Case{"short server id", [](OffloadMetadata& m) { m.dbInstance = "abcdef1"; }, "database server id"},
             Case{"absolute web folder", [](OffloadMetadata& m) { m.docrootSubpath = "/public"; }, "web folder"},
             Case{"empty web folder", [](OffloadMetadata& m) { m.docrootSubpath = ""; }, std::nullopt},
             Case{"hyphenated database", [](OffloadMetadata& m) { m.database = "shop-db"; }, "database of shop.test"},
             Case{"home folder", [](OffloadMetadata& m) { m.originalPath = "/Users/me"; }, "folder of shop.test"},
             Case{"the root", [](OffloadMetadata& m) { m.originalPath = "/"; }, "folder of shop.test"},
             Case{"above home", [](OffloadMetadata& m) { m.originalPath = "/Users"; }, "folder of shop.test"},
             Case{"dot-dot folder", [](OffloadMetadata& m) { m.originalPath = "/Users/me/../x"; },
                  "folder of shop.test"},
             Case{"archive name", [](OffloadMetadata& m) { m.filesArchive = "a/b"; }, "file name 'a/b'"},
         }) {
        SCOPED_TRACE(name);
        OffloadMetadata metadata = good;
        change(metadata);
        EXPECT_EQ(OffloadRecovery::metadataProblem(metadata, "/Users/me"), problem);
    }
}

TEST(OffloadRecovery, AdoptsAMovedOffloadFolderWithTheServerBesideIt)
{
    OffloadWorld world;
    world.offload(OffloadMode::external);
    const QString id = ExternalDatabase::instanceID(world.drive);
    // The drive got another name since; the records are lost.
    QDir(world.folder.file("Volumes")).rename("T7", "Work");
    QFile::remove(world.recordsFile);
    QFile::remove(world.project);
    world.store.setRecords({});
    auto manager = world.manager();

    OffloadRecovery::recoverOffload({.manager = manager.get(), .databases = &world.databases, .home = world.home},
                                    world.folder.file("Volumes/Work/shop.test/"));

    const OffloadRecord record = recordsIn(world.recordsFile).value("shop.test");
    EXPECT_EQ(record.offloadPath, world.folder.file("Volumes/Work/shop.test"));
    EXPECT_EQ(record.dbInstance, id);
    EXPECT_EQ(record.dbDataDir, world.folder.file("Volumes/Work/.vintora-db/data"));
    EXPECT_EQ(record.offloadDate.date(), world.clock.now().date());
    EXPECT_EQ(QFileInfo(world.project).symLinkTarget(), world.folder.file("Volumes/Work/shop.test/site"));
}

TEST(OffloadRecovery, ForgettingASiteRestoredByHandStopsAServerNoneUses)
{
    OffloadWorld world;
    world.offload(OffloadMode::external);
    const QString id = ExternalDatabase::instanceID(world.drive);
    auto manager = world.manager();
    const OffloadRecovery::Setting setting{.manager = manager.get(), .databases = &world.databases};

    OffloadRecovery::markManuallyRestored(setting, "shop.test");

    EXPECT_TRUE(recordsIn(world.recordsFile).isEmpty());
    EXPECT_FALSE(QFileInfo(world.project).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(world.folder.file("offline/shop.test.html")));
    EXPECT_THAT(world.databases.retired, ElementsAre(id));
    EXPECT_TRUE(QFileInfo::exists(world.offloadFolder() + "/site/public/index.php"));
}

} // namespace
