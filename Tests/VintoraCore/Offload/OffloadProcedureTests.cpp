/*
 * Runs whole offloads in an OffloadWorld, a Mac and a drive played by a temporary folder, and
 * checks what each side holds afterwards. Failures are planted by name in the world's runner and
 * databases, in a site save or at a progress step, and failureOf turns the outcome into a message
 * that is empty on success. Cases that need a fresh start build a world of their own, since a
 * finished run moves the project and its database. Several tests act from progressChanged or from
 * a save, so they depend on the step texts and their order. The last tests look at OffloadTransfer
 * alone, with small real folders or made-up times.
 */
#include "Kit/Matchers.h"
#include "Kit/Printing.h"
#include "OffloadWorld.h"
#include "VintoraCore/Offload/OffloadError.h"
#include "VintoraCore/Offload/OffloadMetadata.h"
#include "VintoraCore/Offload/OffloadPages.h"
#include "VintoraCore/Records/DriveOperationLock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using testing::ElementsAre;

namespace {

// The world is a base class, so a TEST_F calls its members directly and gets a new world each
// time. Tests that declare a local world leave the fixture's own one unused.
struct Offload : testing::Test, OffloadWorld {
    // Base classes are built before members, so the project already exists when this snapshot is
    // taken. Comparisons with it show whether the Mac's files are still as they were before the
    // run.
    QMap<QString, QString> original = treeOf(project);

    // Connects before the run begins, so the first step is caught too. The slot has no context
    // object and is called directly by the emitting code, which keeps the steps in the order they
    // were announced.
    QStringList progressOf(OffloadMode mode)
    {
        QStringList steps;
        offload(mode, [&](OffloadManager& manager) {
            QObject::connect(&manager, &OffloadManager::progressChanged,
                             [&](const QString& step) { steps.append(step); });
        });
        return steps;
    }

    // Reads the file again at each call, so a test sees what is on disk at that moment, even in
    // the middle of a save. A read that yields no value counts as no records.
    QMap<QString, OffloadRecord> savedRecords() const
    {
        return OffloadRecords::read(recordsFile).value_or(QMap<QString, OffloadRecord>());
    }

    // Nothing of the offload is left: the Mac is as it was, and the drive holds no folder and no database of it.
    void expectUntouched()
    {
        EXPECT_EQ(treeOf(project), original);
        EXPECT_TRUE(databases.databaseExists("shop", std::nullopt));
        EXPECT_EQ(sites().first().path, project + "/public");
        EXPECT_FALSE(QFileInfo::exists(offloadFolder()));
        EXPECT_TRUE(savedRecords().isEmpty());
        EXPECT_TRUE(store.records().isEmpty());
        const QString id = ExternalDatabase::instanceID(drive);
        EXPECT_FALSE(databases.databaseExists("shop", id));
    }
};

TEST_F(Offload, ServesTheSiteFromTheDriveAndLeavesALinkBehind)
{
    const QStringList steps = progressOf(OffloadMode::external);

    // ElementsAre checks the order as well as the texts. The dump, the import, the copy and their
    // checks all come before the vhosts change, and the local database and files are removed only
    // after it. A step added or moved in the procedure has to be changed here as well.
    EXPECT_THAT(steps,
                ElementsAre("Checking destination…", "Detecting databases…", "Checking available disk space…",
                            "Keeping the site from writing while it moves…", "Exporting database 'shop'…",
                            "Preparing the drive's database server…", "Importing 'shop' into the drive's database…",
                            "Verifying 'shop'…", "Transferring files — this may take a while…", "Verifying transfer…",
                            "Writing metadata…", "Checking that nothing changed meanwhile…",
                            "Pointing vhosts at the drive…", "Dropping local database 'shop'…",
                            "Resetting file permissions…", "Clearing local files…", "Moving earlier dumps…",
                            "Offload complete."));
    const QString id = ExternalDatabase::instanceID(drive);
    EXPECT_EQ(treeOf(offloadFolder() + "/site"), original);
    // The old project path stays usable as a link to the copy, while the vhost below points at the
    // drive directly.
    EXPECT_EQ(QFileInfo(project).symLinkTarget(), offloadFolder() + "/site");
    EXPECT_EQ(databases.tables("shop", id), 12);
    EXPECT_FALSE(databases.databaseExists("shop", std::nullopt));
    EXPECT_EQ(sites().first().path, offloadFolder() + "/site/public");
    // Nothing else may stay in the offload folder. The dump that carried the database into the
    // drive's server would show up here as a fourth entry.
    EXPECT_THAT(QDir(offloadFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                ElementsAre("database-dumps", "offload.json", "site"));
    EXPECT_TRUE(QFileInfo::exists(offloadFolder() + "/database-dumps/shop-old.sql"));
    EXPECT_TRUE(QFileInfo::exists(folder.file("offline/shop.test.html")));

    const OffloadRecord record = savedRecords().value("shop.test");
    EXPECT_EQ(record.offloadPath, offloadFolder());
    EXPECT_EQ(record.dbInstance, id);
    EXPECT_EQ(record.dbDataDir, drive + "/.vintora-db/data");
    EXPECT_EQ(record.docrootSubpath, "public");
    EXPECT_EQ(record.database, "shop");
    // The drive's own offload.json has to name the same server as the Mac's record, since it is
    // what remains to go by when the record is lost.
    EXPECT_EQ(OffloadMetadata::read(offloadFolder())->dbInstance, id);
    EXPECT_FALSE(store.isProcessing());
    EXPECT_FALSE(busy.isBusy());
}

TEST_F(Offload, ArchivesTheFilesAndTheDumpAndLeavesAPlaceholder)
{
    offload(OffloadMode::archive);

    const OffloadRecord record = savedRecords().value("shop.test");
    // An ASSERT is needed here because the lines below dereference both optionals.
    ASSERT_TRUE(record.dumpFolder && record.dumpFileName);
    EXPECT_TRUE(record.dumpFileName->startsWith("shop_")) << record.dumpFileName->toStdString();
    EXPECT_TRUE(QFileInfo::exists(offloadFolder() + u'/' + *record.dumpFolder + u'/' + *record.dumpFileName));
    EXPECT_EQ(record.filesArchive, "files.tar.gz");
    EXPECT_EQ(record.dbInstance, std::nullopt);
    EXPECT_FALSE(databases.databaseExists("shop", std::nullopt));
    // An archive cannot be served, so the vhost keeps its folder on the Mac, where a single
    // placeholder page now stands in for the project.
    EXPECT_EQ(sites().first().path, project + "/public");
    EXPECT_THAT(treeOf(project).keys(), ElementsAre("/public", "/public/index.html"));

    QDir().mkpath(folder.file("unpacked"));
    // Unpacking shows that the archive holds the full project as it was before the run, with its
    // paths relative to the project folder.
    runner.run(QStringLiteral("tar -xzf '%1/files.tar.gz' -C '%2'").arg(offloadFolder(), folder.file("unpacked")));
    EXPECT_EQ(treeOf(folder.file("unpacked")), original);
}

// A run killed at any step leaves each file and each database whole on one side, and the records or the drive's
// offload.json say which; a rerun then finishes the move, or is refused with what to do.
TEST_F(Offload, AKilledRunLeavesEverythingWholeOnOneSide)
{
    for (const OffloadMode mode : {OffloadMode::external, OffloadMode::archive}) {
        // The loop has no fixed end. It raises the step until a run finishes before the kill is
        // reached, which makes killedIn false and leaves the loop. Steps added to the procedure
        // are therefore covered without a change here.
        for (int step = 1;; ++step) {
            SCOPED_TRACE(QStringLiteral("%1 run killed at step %2").arg(offloadModeName(mode)).arg(step).toStdString());
            // Each kill needs a fresh world, as the one before left its own half-finished state.
            // This world, and the snapshot below, are used in place of the fixture's.
            OffloadWorld world;
            const auto original = treeOf(world.project);
            if (!killedIn([&] { world.offload(mode, killAtStep(step)); }))
                break;

            const auto records = OffloadRecords::read(world.recordsFile).value_or(QMap<QString, OffloadRecord>());
            const auto metadata = OffloadMetadata::read(world.offloadFolder());
            // The drive's copy counts only if a record or the offload.json leads to it. Without
            // either, the Mac must still hold everything.
            const bool told = records.contains("shop.test") || metadata.has_value();
            const QString id = ExternalDatabase::instanceID(world.drive);
            QMap<QString, QString> onDrive;
            // An external copy can be compared in place, while an archive has to be unpacked
            // first. If the archive is not there yet, onDrive stays empty, and the check below
            // then holds only if the Mac's folder is whole.
            if (mode == OffloadMode::external) {
                onDrive = treeOf(world.offloadFolder() + "/site");
            } else if (QFileInfo::exists(world.offloadFolder() + "/files.tar.gz")) {
                QDir().mkpath(world.folder.file("unpacked"));
                world.runner.run(QStringLiteral("tar -xzf '%1/files.tar.gz' -C '%2'")
                                     .arg(world.offloadFolder(), world.folder.file("unpacked")));
                onDrive = treeOf(world.folder.file("unpacked"));
            }
            // Both sides may be whole at once, as between the copy and the clearing of the local
            // files. What must not happen is that neither is.
            EXPECT_TRUE(treeOf(world.project) == original || (told && onDrive == original));
            // An archive has no database server on the drive, so a recorded dump takes the place
            // of the 12 tables there.
            const bool dumped = records.contains("shop.test") && records["shop.test"].dumpFileName;
            EXPECT_TRUE(world.databases.tables("shop", std::nullopt) == 12
                        || (told && (world.databases.tables("shop", id) == 12 || dumped)));

            // What a cut-short attempt left on the drive, databases included, is replaced by the rerun.
            if (!told)
                EXPECT_EQ(failureOf([&] { world.offload(mode); }), "");
        }
    }
}

TEST_F(Offload, AFailureBeforeTheSwitchOverTakesBackWhatWasWrittenToTheDrive)
{
    struct Case {
        const char* name;
        std::function<void(OffloadWorld&)> plant;
        const char* message;
    };
    // The plants for the runner are pieces of a command line. Those for the databases name an
    // operation and, where it concerns one, the database. The cases follow the run from the export
    // to the saving of the records, the last points at which it can still be taken back
    // completely.
    for (const auto& [name, plant, message] : {
             Case{"export", [](OffloadWorld& w) { w.runner.failing.insert("gzip >"); }, "Command failed: planted"},
             Case{"server start", [](OffloadWorld& w) { w.databases.failing.insert("start"); },
                  "Command failed: planted"},
             Case{"import", [](OffloadWorld& w) { w.databases.failing.insert("import:shop"); },
                  "Command failed: planted"},
             Case{"verification", [](OffloadWorld& w) { w.databases.failing.insert("checksum:shop"); },
                  "Command failed: planted"},
             Case{"copy", [](OffloadWorld& w) { w.runner.failing.insert("rsync -a --delete"); },
                  "Command failed: planted"},
             Case{"dry run", [](OffloadWorld& w) { w.runner.failing.insert("rsync -rlptDJO"); },
                  "Command failed: planted"},
             Case{"vhosts not saved",
                  [](OffloadWorld& w) { w.failingSaves.insert(w.offloadFolder() + "/site/public"); },
                  "Command failed: Could not update vhost: Apache did not restart"},
             Case{"records not saved",
                  [](OffloadWorld& w) { w.recordsFile = w.folder.write("blocker", "") + "/x.json"; }, "blocker"},
         }) {
        SCOPED_TRACE(name);
        OffloadWorld world;
        const auto original = treeOf(world.project);
        // For the records case this creates a plain file named blocker and puts the records path
        // below it. A file cannot act as a folder, so the records cannot be written there, and the
        // error is recognised by that name.
        plant(world);
        EXPECT_THAT(failureOf([&] { world.offload(OffloadMode::external); }), ContainsText(message));
        EXPECT_EQ(treeOf(world.project), original);
        EXPECT_EQ(world.databases.tables("shop", std::nullopt), 12);
        EXPECT_EQ(world.sites().first().path, world.project + "/public");
        EXPECT_FALSE(QFileInfo::exists(world.offloadFolder()));
        // The drive's server may have been set up by then, so the imported database has to be
        // dropped there as well as the folder removed. Otherwise a rerun would find a database of
        // the same name in its way.
        EXPECT_FALSE(world.databases.databaseExists("shop", ExternalDatabase::instanceID(world.drive)));
        EXPECT_TRUE(world.store.records().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(world.folder.file("offline/shop.test.html")));
        EXPECT_FALSE(world.held());
        // With no saves the index would be -1, and value then returns the default true, which
        // fails the check instead of reading outside the list.
        EXPECT_FALSE(world.heldAtSaves.value(world.heldAtSaves.size() - 1, true));
    }
}

TEST_F(Offload, ASaveThatFailsAfterWritingIsPointedBack)
{
    // The vhosts file is written, then Apache fails: the save to the drive throws after writing, the one back
    // succeeds.
    int saves = 0;
    auto around = surroundings();
    // The counter goes up only for lists that point at the drive. The first such save throws after
    // writing, while the save that points the site back is neither counted nor stopped. A final
    // count of 1 also shows that the switch was not tried a second time.
    around.saveSites = [&](const QList<Domain>& list) {
        saveSites(list);
        if (list.first().path.startsWith(offloadFolder()) && ++saves == 1)
            throw Error("Apache did not restart");
    };
    auto owner = manager();
    EXPECT_EQ(
        failureOf([&] {
            OffloadProcedure(*owner, databases, runner, around).offload(sites().first(), drive, OffloadMode::external);
        }),
        "Command failed: Could not update vhost: Apache did not restart");
    EXPECT_EQ(saves, 1);
    expectUntouched();
    EXPECT_FALSE(heldAtSaves.last());
}

// From before the first copy until the switch (an archive: until its folder is emptied) every save renders the site
// held, and the last one online again.
TEST_F(Offload, TheSiteIsHeldFromBeforeTheExportUntilTheSwitch)
{
    for (const OffloadMode mode : {OffloadMode::external, OffloadMode::archive}) {
        SCOPED_TRACE(offloadModeName(mode).toStdString());
        OffloadWorld world;
        QMap<QString, bool> heldAt;
        world.offload(mode, [&](OffloadManager& manager) {
            QObject::connect(&manager, &OffloadManager::progressChanged, [&](const QString& step) {
                // A step counts as held only if the last save rendered the site held and the hold
                // is still in place. The test for an empty list has to come first, because last()
                // must not be called on one.
                heldAt.insert(step, !world.heldAtSaves.isEmpty() && world.heldAtSaves.last() && world.held());
            });
        });
        // value() returns false for a step that was never announced, so a renamed step fails here
        // instead of passing unnoticed.
        EXPECT_TRUE(heldAt.value("Exporting database 'shop'…"));
        EXPECT_TRUE(heldAt.value(mode == OffloadMode::external ? "Transferring files — this may take a while…"
                                                               : "Compressing files — this may take a while…"));
        EXPECT_TRUE(heldAt.value("Checking that nothing changed meanwhile…"));
        // An external site is already served from the drive when the local database goes, so its
        // hold is over. An archived site has no such switch and stays held until its folder has
        // been emptied.
        EXPECT_EQ(heldAt.value("Dropping local database 'shop'…"), mode == OffloadMode::archive);
        // The default is true here, so a missing last step fails this check too.
        EXPECT_FALSE(heldAt.value("Offload complete.", true));
        // Exactly two saves are expected after the world's own: one that begins the hold and one
        // that ends it. The second keeps the folder for an archive and changes it for an external
        // run.
        EXPECT_FALSE(world.held());
        // After the world's own save: the hold changes only how the site is served, the switch to the drive its
        // folder.
        EXPECT_EQ(world.servingAtSaves.mid(1), (QList<bool>{true, mode == OffloadMode::archive}));
    }
}

// A row or a file that reaches the Mac after its copy was taken, as from a request under way when the hold began,
// stops the move with the Mac's copy as it is now, and the site online again.
TEST_F(Offload, AWriteDuringTheMoveIsRefusedAndTheMacKeepsIt)
{
    struct Case {
        const char* name;
        OffloadMode mode;
        QString step;
        bool row;
    };
    // Each mode gets one late row and one late upload. The rows arrive after the database was
    // exported, and the uploads after the files were copied or packed, so neither can be in the
    // drive's copy.
    for (const auto& [name, mode, step, row] : {
             Case{"row while the files are copied", OffloadMode::external,
                  "Transferring files — this may take a while…", true},
             Case{"upload after the files were verified", OffloadMode::external, "Writing metadata…", false},
             Case{"row while the files are archived", OffloadMode::archive,
                  "Compressing files — this may take a while…", true},
             Case{"upload after the archive", OffloadMode::archive, "Writing metadata…", false},
         }) {
        SCOPED_TRACE(name);
        OffloadWorld world;
        const QString message = failureOf([&] {
            world.offload(mode, [&](OffloadManager& manager) {
                // The write is done inside the signal, so the run cannot go on before it is
                // finished. That puts it at the same point of the move each time, with no need for
                // timing.
                QObject::connect(&manager, &OffloadManager::progressChanged, [&](const QString& now) {
                    if (now != step)
                        return;
                    if (row)
                        world.databases.write("shop", "row 13");
                    else
                        world.folder.write("Users/me/Sites/shop/public/upload.jpg", "photo");
                });
            });
        });
        EXPECT_THAT(message, ContainsText(row ? "'shop' changed on the Mac" : "Files changed"));
        EXPECT_THAT(message, ContainsText("nothing was moved"));
        // The checksum text of the test database is its table count followed by the rows written
        // to it, so 12 and row 13 together show that the late row survived on the Mac.
        if (row)
            EXPECT_EQ(world.databases.tableChecksums("shop", std::nullopt).value("all"), "12\nrow 13");
        else
            EXPECT_TRUE(treeOf(world.project).contains("/public/upload.jpg"));
        // The refusal has to undo the whole attempt: vhost, records, offload folder and hold are
        // all as they were before the run.
        EXPECT_EQ(world.sites().first().path, world.project + "/public");
        EXPECT_TRUE(OffloadRecords::read(world.recordsFile).value_or(QMap<QString, OffloadRecord>()).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(world.offloadFolder()));
        EXPECT_FALSE(world.held());
        EXPECT_FALSE(world.heldAtSaves.last());
    }
}

// Files that nothing wrote for a while are looked at again without reading them: the one comparison of the contents
// is the check of the copy, and a change since, whatever its kind, still refuses the move.
TEST(OffloadLookAgain, TellsAChangedFileFromItsLookAloneOnceTheFilesHaveRested)
{
    struct Case {
        const char* name;
        std::function<void(OffloadWorld&)> change;
    };
    for (const auto& [name, change] : {
             Case{"nothing", [](OffloadWorld&) {}},
             Case{"a rewrite of the same size",
                  [](OffloadWorld& world) { world.folder.write("Users/me/Sites/shop/src/app.php", "<?php // ap2"); }},
             Case{"an upload",
                  [](OffloadWorld& world) { world.folder.write("Users/me/Sites/shop/public/up.jpg", "photo"); }},
         }) {
        SCOPED_TRACE(name);
        OffloadWorld world;
        // The files must be older than the span in which a change might not move their times.
        // Without the wait the look could not rely on the times, and the contents would be
        // compared a second time, which breaks the count below.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const QString message = failureOf([&] {
            world.offload(OffloadMode::external, [&](OffloadManager& manager) {
                QObject::connect(&manager, &OffloadManager::progressChanged, [&](const QString& now) {
                    // This step comes after the copy was verified and before the last look at the
                    // Mac, so only that look can notice the change.
                    if (now == "Writing metadata…")
                        change(world);
                });
            });
        });
        // The c among the options makes rsync compare checksums instead of sizes and times. Asking
        // for the project path as well leaves out comparisons of other folders.
        const auto comparisons =
            std::count_if(world.runner.commands.begin(), world.runner.commands.end(), [&](const QString& command) {
                return command.startsWith("rsync -rlptDJOc") && command.contains(world.project);
            });
        EXPECT_EQ(comparisons, 1);
        // The string_view makes this a comparison of the text, where two plain char pointers would
        // be compared by address.
        if (std::string_view(name) == "nothing") {
            EXPECT_EQ(message, "");
            EXPECT_EQ(world.sites().first().path, world.offloadFolder() + "/site/public");
        } else {
            EXPECT_THAT(message, ContainsText("Files changed on the Mac while they were being copied"));
            EXPECT_EQ(world.sites().first().path, world.project + "/public");
        }
    }
}

// A run killed while the vhosts change must leave a record that names the copy the site may be served from, and a
// page for servers that still hold the site.
TEST_F(Offload, TheSwitchIsRecordedBeforeTheVhostsChangeAndThePageOutlivesTheHold)
{
    // Stays empty if no save ever points at the drive, which the ASSERT below then reports before
    // the value is used.
    std::optional<OffloadRecord> recorded;
    // A kill inside that save finds the servers holding the site still, and its page with them.
    bool pageKept = false;
    const QString page = MovingSites::pageFile("shop.test", folder.file("offline"));
    auto around = surroundings();
    around.saveSites = [&](const QList<Domain>& list) {
        // Saves that only begin the hold still name the Mac's folder and are passed over. The
        // record and the page are read before the real save runs, so they are what a kill during
        // it would leave behind.
        if (list.first().path.startsWith(offloadFolder())) {
            recorded = savedRecords().value("shop.test");
            pageKept = QFileInfo::exists(page);
        }
        saveSites(list);
    };
    auto owner = manager();
    OffloadProcedure(*owner, databases, runner, around).offload(sites().first(), drive, OffloadMode::external);
    ASSERT_TRUE(recorded);
    EXPECT_TRUE(pageKept);
    // Once the save is through, no server needs the page any more and it has to be gone.
    EXPECT_FALSE(QFileInfo::exists(page));
    EXPECT_EQ(recorded->offloadPath, offloadFolder());
    EXPECT_EQ(recorded->dbInstance, ExternalDatabase::instanceID(drive));
}

TEST_F(Offload, AFailedLocalDropStillFinishesTheMoveAndIsReported)
{
    // The drop comes after the switch, when the site is already served from the drive. Its failure
    // therefore undoes nothing: the link is still made and the earlier dumps still move, and the
    // error is thrown only after that work.
    databases.failing.insert("drop:shop");
    EXPECT_EQ(failureOf([&] { offload(OffloadMode::external); }), "Command failed: planted failure of drop:shop");
    EXPECT_TRUE(savedRecords().contains("shop.test"));
    EXPECT_TRUE(QFileInfo(project).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(offloadFolder() + "/database-dumps/shop-old.sql"));
}

// The Mac's earlier dumps go only once their copies are on the drive's disk and compare equal; a flush that fails
// keeps every one of them on the Mac, and the offload is not called complete.
TEST_F(Offload, EarlierDumpsLeaveTheMacOnlyOnceFlushedToTheDrive)
{
    const QString local = home + "/Sites/db-dumps/shop.test";
    // Adds a second dump to the one the world already has, so the check covers more than a single
    // file.
    folder.write("Users/me/Sites/db-dumps/shop.test/shop-older.sql.gz", "older");
    const QMap<QString, QString> dumps = treeOf(local);
    // Makes the flush of the drive's dump folder fail, after its files were copied but before the
    // Mac's may be deleted.
    failingFlush = "/database-dumps";
    EXPECT_EQ(failureOf([&] { offload(OffloadMode::external); }),
              "shop.test is offloaded, but its earlier dumps were kept in " + local + ": Could not write "
                  + offloadFolder() + "/database-dumps to the disk: Input/output error");
    EXPECT_EQ(treeOf(local), dumps);
    // The unflushed copy is taken off the drive again, which leaves the Mac's folder as the one
    // place that holds these dumps. The offload itself stands, as its record shows.
    EXPECT_FALSE(QFileInfo::exists(offloadFolder() + "/database-dumps"));
    EXPECT_TRUE(savedRecords().contains("shop.test"));
    EXPECT_FALSE(store.isProcessing());
}

TEST_F(Offload, EarlierDumpsArriveWholeBeforeTheMacCopiesGo)
{
    // A hidden file is easily left out by a listing or a shell pattern. As the whole local folder
    // is deleted afterwards, one that was not copied would be lost.
    folder.write("Users/me/Sites/db-dumps/shop.test/.note", "kept with them");
    const QMap<QString, QString> dumps = treeOf(home + "/Sites/db-dumps/shop.test");
    offload(OffloadMode::external);
    EXPECT_EQ(treeOf(offloadFolder() + "/database-dumps"), dumps);
    EXPECT_FALSE(QFileInfo::exists(home + "/Sites/db-dumps/shop.test"));
}

TEST_F(Offload, RefusesBeforeWritingAnything)
{
    // The plant gets the fixture itself, so the cases share one world. Whatever a new case changes
    // must be set back at the end of the loop, or it will affect the cases after it.
    struct Case {
        const char* name;
        std::function<void(Offload&)> plant;
        QString message;
    };
    const QString project = this->project;
    // Messages are compared in full, because the advice in them is part of what is tested. In the
    // space case, 1000 free bytes are rounded to 0.0 GB.
    for (
        const auto& [name, plant, message] : {
            Case{"no drive", [](Offload& t) { QDir(t.drive).removeRecursively(); },
                 "Drive is not accessible at: " + drive},
            Case{
                "offload folder inside the project", [](Offload& t) { t.drive = t.project; },
                QStringLiteral(
                    "Command failed: The offload folder %1/shop.test overlaps the project folder %1. Pick another folder. "
                    "Offload aborted.")
                    .arg(project)},
            Case{
                "folder holds other files", [](Offload& t) { t.folder.write("Volumes/T7/shop.test/notes.txt", "x"); },
                "Command failed: " + drive
                    + "/shop.test already holds another offload or other files. Pick another folder. Offload aborted."},
            Case{"an unfinished offload of this site that nothing records",
                 [](Offload& t) {
                     // The dump folder next to the offload.json marks the attempt as cut short,
                     // and the message then says how to adopt it. The next case has the same
                     // offload.json without a dump and is refused like a folder of foreign files.
                     t.folder.write("Volumes/T7/shop.test/database-0123abcd/shop_20250105_101500_0123abcd.sql.gz", "x");
                     t.folder.write("Volumes/T7/shop.test/offload.json",
                                    R"({"name": "shop.test", "originalPath": "/Users/me/Sites/shop/public",
                                        "offloadDate": "2025-01-05", "mode": "external"})");
                 },
                 "Command failed: " + drive
                     + "/shop.test holds an offload of shop.test that is not recorded on this "
                       "Mac, perhaps one that was cut short. Adopt it with `vnta recover-offload '"
                     + drive
                     + "/shop.test'`, then bring the site back with `vnta restore-site shop.test`, or pick another "
                       "folder. Offload aborted."},
            Case{
                "a finished offload of this site that nothing records",
                [](Offload& t) {
                    t.folder.write("Volumes/T7/shop.test/offload.json",
                                   R"({"name": "shop.test", "originalPath": "/Users/me/Sites/shop/public",
                                        "offloadDate": "2025-01-05", "mode": "external"})");
                },
                "Command failed: " + drive
                    + "/shop.test already holds another offload or other files. Pick another folder. Offload aborted."},
            Case{"another site inside the project",
                 [](Offload& t) {
                     // blog.test is served from another folder inside the project. It is not one
                     // of the sites that move together, yet its files would go along with the
                     // project folder.
                     t.saveSites({site("shop.test", t.project + "/public"), site("blog.test", t.project + "/blog")});
                 },
                 QStringLiteral("Command failed: The project folder %1 also holds blog.test, which would be moved "
                                "along. Offload aborted.")
                     .arg(project)},
            Case{"database shared with a site that stays",
                 [](Offload& t) {
                     // other.test lies outside the project and stays on the Mac, so dropping the
                     // local database after the move would take its data away.
                     t.saveSites({site("shop.test", t.project + "/public"), site("other.test", "/srv/other")});
                     t.databases.names.insert("other.test", "shop");
                 },
                 "Command failed: Database 'shop' is also used by other.test, which would lose it. Offload aborted."},
            Case{"database on another machine",
                 [](Offload& t) { t.databases.hosts.insert("shop.test", "db.example.com"); },
                 "Command failed: shop.test connects to its database over 'db.example.com'. Only DB_HOST 'localhost' "
                 "(unix socket) can be redirected to the drive; change that site's DB host to localhost first."},
            Case{"bad database name", [](Offload& t) { t.databases.names["shop.test"] = "shop`; drop"; },
                 "Command failed: Detected database name 'shop`; drop' for shop.test is not a valid MySQL "
                 "identifier. Offload aborted."},
            Case{"too little space", [](Offload& t) { t.freeBytes = 1000; },
                 "Insufficient space: need 0.2 GB, have 0.0 GB free"},
            Case{"unfinished rename",
                 [](Offload& t) {
                     t.folder.write("folder-rename.json", R"({"from": "/a b", "to": "/a-b", "direction": "forward"})");
                 },
                 "Command failed: A folder rename is unfinished. Finish it or roll it back first: vnta rename-folder "
                 "--finish | --rollback"},
            // Neither --finish nor --rollback can read a torn journal, so sending the user there is no way out.
            Case{"torn rename journal", [](Offload& t) { t.folder.write("folder-rename.json", "{"); },
                 "Command failed: The folder rename journal cannot be read: " + folder.file("folder-rename.json")
                     + " (unterminated object). Drive operations are held until it is repaired or removed."},
            Case{"records cut short",
                 [](Offload& t) { t.folder.write("offload-states.json", R"({"old.test": {"dom)"); },
                 "Command failed: The offload records cannot be read: " + recordsFile
                     + " (unterminated string). Offloads, restores, ejects, folder renames and site removals are "
                       "held until it is repaired or moved aside."},
        }) {
        SCOPED_TRACE(name);
        Offload& world = *this;
        plant(world);
        EXPECT_EQ(failureOf([&] { offload(OffloadMode::external); }), message);
        EXPECT_EQ(treeOf(this->project), original);
        EXPECT_TRUE(databases.databaseExists("shop", std::nullopt));
        EXPECT_TRUE(savedRecords().isEmpty());
        // Back to the world as the fixture made it.
        drive = folder.file("Volumes/T7");
        // One case deleted the drive and another pointed it at the project, so the path is set
        // back first and the folder made again. The offload folder is removed only after that,
        // since with the wrong path the line below would act on the project.
        QDir().mkpath(drive);
        QDir(drive + "/shop.test").removeRecursively();
        saveSites({site("shop.test", this->project + "/public")});
        databases.names = {{"shop.test", "shop"}};
        databases.hosts.clear();
        freeBytes.reset();
        QFile::remove(folder.file("folder-rename.json"));
        // Has to run before the records are removed below. The torn file must be left exactly as
        // it was by the refused run, and in the other cases no such text may be there.
        EXPECT_EQ(folder.read("offload-states.json").startsWith(R"({"old.test": {"dom)"),
                  std::string_view(name) == "records cut short");
        // The next case would otherwise be refused because of the torn records and not for its own
        // reason.
        QFile::remove(recordsFile);
    }
}

// Replacing a database on the drive destroys it, so a matching name or size is not enough. The
// attempt's own dump must be there, no other offload.json may claim the database, and the Mac must
// still have tables to replace it with.
TEST_F(Offload, ADriveDatabaseIsReplacedOnlyWhenTheCutShortAttemptsOwnDumpShowsItLeftIt)
{
    const QString inTheWay = "Command failed: A database named 'shop' already exists on this drive's database server "
                             "(another offloaded site or a leftover). Restore that site first, or pick another folder.";
    struct Case {
        const char* name;
        bool dumpLeft;
        std::function<void(OffloadWorld&)> plant;
        QString message;
    };
    // Describes an offload from another user's Mac, which this Mac's records know nothing of. It
    // claims the database shop on the very server of this drive, whose id is spliced into the
    // JSON.
    const auto keptByAnother = [](OffloadWorld& t) {
        t.folder.write("Volumes/T7/other/offload.json",
                       R"({"name": "other", "originalPath": "/Users/you/Sites/other", "database": "shop",
                           "offloadDate": "2025-01-05", "mode": "external", "dbInstance": ")"
                           + ExternalDatabase::instanceID(t.drive).toUtf8() + "\"}");
    };
    for (const auto& [name, dumpLeft, plant, message] : {
             Case{"the attempt's dump is still there", true, [](OffloadWorld&) {}, ""},
             Case{"no dump of an attempt", false, [](OffloadWorld&) {}, inTheWay},
             Case{"another offload.json keeps it", true, keptByAnother, inTheWay},
             Case{"the Mac has no tables of it", true, [](OffloadWorld& t) { t.databases.create("shop", 0); },
                  inTheWay},
             Case{"another site's database of the same name and size", false,
                  [](OffloadWorld& t) { t.databases.create("shop", 3); }, inTheWay},
             Case{"one of the same size that another offload.json keeps", false,
                  [&](OffloadWorld& t) {
                      t.databases.create("shop", 3);
                      keptByAnother(t);
                  },
                  inTheWay},
         }) {
        SCOPED_TRACE(name);
        OffloadWorld world;
        const QString id = ExternalDatabase::instanceID(world.drive);
        // The drive gets 3 tables while the Mac has 12, so the count at the end tells which
        // database is there. Two cases give the Mac 3 as well, to show that an equal size proves
        // nothing.
        world.databases.create("shop", 3, id);
        if (dumpLeft)
            world.folder.write("Volumes/T7/shop.test/database-0123abcd/shop_20250105_101500_0123abcd.sql.gz", "x");
        plant(world);
        // Read after the plant, which may have changed the Mac's database, and before the offload,
        // which drops it. A successful run must bring exactly this number to the drive, and a
        // refused one leaves the 3 that were there.
        const qint64 mac = world.databases.tables("shop", std::nullopt);
        EXPECT_EQ(failureOf([&] { world.offload(OffloadMode::external); }), message);
        EXPECT_EQ(world.databases.tables("shop", id), message.isEmpty() ? mac : 3);
    }
}

TEST_F(Offload, ARecordedOffloadFolderOrAHeldLockRefusesAtOnce)
{
    // The folder itself does not exist on the drive. The record alone reserves it, so the offload
    // of another site cannot take it.
    OffloadRecords::write(
        {{"old.test", {.domainName = "old.test", .originalPath = "/x", .offloadPath = offloadFolder()}}}, recordsFile);
    EXPECT_EQ(failureOf([&] { offload(OffloadMode::external); }),
              "Command failed: " + drive
                  + "/shop.test already holds another offload or other files. Pick another folder. Offload aborted.");
    QFile::remove(recordsFile);

    // The lock is kept until the end of the test, so the offload finds it taken, although both
    // belong to the same process.
    const auto lock = DriveOperationLock::take(folder.file("drive-ops.lock"));
    EXPECT_EQ(failureOf([&] { offload(OffloadMode::external); }),
              "An offload or restore operation is already in progress.");
}

// Equal table counts say nothing of the rows: an import that lost one is refused, with the Mac's copy kept.
TEST_F(Offload, AnImportThatLosesARowIsRefusedAndTheMacKeepsIt)
{
    // The extra row gives the Mac's database contents beyond its 12 tables, and the lossy import
    // then loses a row while the number of tables stays equal. Only the comparison of checksums
    // can stop this run.
    databases.write("shop", "row 13");
    databases.lossy.insert("shop");
    EXPECT_THAT(failureOf([&] { offload(OffloadMode::external); }),
                ContainsText("The tables of 'shop' on the drive differ from the Mac's after the import."));
    EXPECT_EQ(databases.tableChecksums("shop", std::nullopt).value("all"), "12\nrow 13");
    EXPECT_EQ(treeOf(project), original);
    EXPECT_TRUE(savedRecords().isEmpty());
    EXPECT_FALSE(databases.databaseExists("shop", ExternalDatabase::instanceID(drive)));
    EXPECT_FALSE(held());
}

// A hold that a run killed before it saved its records left is ended by the next offload of the site, even one that
// is refused at once; one that a running move owns, or that a recorded site keeps until its restore, stays.
TEST_F(Offload, ARefusedRunEndsAHoldThatNoRunOwns)
{
    // Writes the page first and then saves the unchanged sites, because a hold takes effect when
    // the sites are rendered again. No lock and no record is left, as after a run killed early on.
    const auto leaveHold = [&] {
        OffloadPages::writeMovingNotice("shop.test", folder.file("offline"));
        saveSites(sites());
        ASSERT_TRUE(held());
    };
    struct Case {
        const char* name;
        std::function<void(Offload&)> plant;
        QString message;
    };
    for (const auto& [name, plant, message] : {
             Case{"no drive", [](Offload& t) { QDir(t.drive).removeRecursively(); },
                  "Drive is not accessible at: " + drive},
             Case{"database on another machine",
                  [](Offload& t) { t.databases.hosts.insert("shop.test", "db.example.com"); },
                  "Command failed: shop.test connects to its database over 'db.example.com'. Only DB_HOST "
                  "'localhost' (unix socket) can be redirected to the drive; change that site's DB host to localhost "
                  "first."},
             Case{"too little space", [](Offload& t) { t.freeBytes = 1000; },
                  "Insufficient space: need 0.2 GB, have 0.0 GB free"},
         }) {
        SCOPED_TRACE(name);
        leaveHold();
        plant(*this);
        EXPECT_EQ(failureOf([&] { offload(OffloadMode::external); }), message);
        // All traces of the hold must be gone: the state of the site, the way the last save
        // rendered it, and the page file.
        EXPECT_FALSE(held());
        EXPECT_FALSE(heldAtSaves.last());
        EXPECT_FALSE(QFileInfo::exists(MovingSites::pageFile("shop.test", folder.file("offline"))));
        EXPECT_EQ(treeOf(project), original);
        // Undoes the plants, so the next round is refused for its own reason and not for an
        // earlier one.
        QDir().mkpath(drive);
        databases.hosts.clear();
        freeBytes.reset();
    }

    leaveHold();
    {
        // The block limits how long the lock is held. The part after it has to get past the lock
        // to be refused because of its record.
        const auto lock = DriveOperationLock::take(folder.file("drive-ops.lock"));
        EXPECT_EQ(failureOf([&] { offload(OffloadMode::external); }),
                  "An offload or restore operation is already in progress.");
        EXPECT_TRUE(held());
    }

    // With a record of its own, the site keeps the hold until it is restored. The offload must
    // leave it alone and name the command that ends it.
    OffloadRecords::write(
        {{"shop.test",
          {.domainName = "shop.test", .originalPath = project + "/public", .offloadPath = offloadFolder()}}},
        recordsFile);
    EXPECT_EQ(failureOf([&] { offload(OffloadMode::external); }),
              "Command failed: shop.test is already offloaded, and held while its data moves by a run that was cut "
              "short. Run `vnta restore-site shop.test` to end the hold.");
    EXPECT_TRUE(held());
}

// A restore killed while it deleted the drive server's folder left it aside; the next offload there clears it before
// it sets up its own server, and so does the next restore from that drive, unless a record still names the server it
// belonged to.
TEST_F(Offload, ClearsTheServerFolderThatAKilledRestoreLeftAside)
{
    // Builds what a cut-short deletion leaves: the server folder under its .removing name, with
    // the server's id and a remainder of the data. The id is what a record's dbInstance is matched
    // against.
    const auto leaveAside = [&] {
        folder.write("Volumes/T7/.vintora-db.removing/id", "0123abcd\n");
        folder.write("Volumes/T7/.vintora-db.removing/data/ibdata1", "left");
    };
    leaveAside();
    // old.test still names the server 0123abcd, so its data may be the only copy. The offload of
    // another site has to succeed without touching that folder.
    OffloadRecords::write({{"old.test",
                            {.domainName = "old.test",
                             .originalPath = "/x",
                             .offloadPath = drive + "/old.test",
                             .dbInstance = "0123abcd"}}},
                          recordsFile);
    offload(OffloadMode::external);
    EXPECT_TRUE(QFileInfo::exists(drive + "/.vintora-db.removing/data/ibdata1"));

    auto records = savedRecords();
    // Only old.test is taken out. The record of shop.test must stay, as the restore below works
    // from it.
    records.remove("old.test");
    OffloadRecords::write(records, recordsFile);
    restore();
    EXPECT_FALSE(QFileInfo::exists(drive + "/.vintora-db.removing"));

    // Now no record names the old server, so this time the offload itself has to clear the folder,
    // and it goes on to finish the move.
    leaveAside();
    offload(OffloadMode::external);
    EXPECT_FALSE(QFileInfo::exists(drive + "/.vintora-db.removing"));
    EXPECT_TRUE(savedRecords().contains("shop.test"));
}

TEST_F(Offload, AnArchiveLeavesADatabaseOnAnotherMachineAlone)
{
    // An external offload refuses such a database, because it cannot be redirected to the drive.
    // An archive only packs the files, so it may go on, but it must not drop the database or
    // record it as its own.
    databases.hosts.insert("shop.test", "db.example.com");
    offload(OffloadMode::archive);
    EXPECT_TRUE(databases.databaseExists("shop", std::nullopt));
    EXPECT_EQ(savedRecords().value("shop.test").database, std::nullopt);
}

// The check of the copy reads the files themselves: a change that keeps a file's size and time is one too.
TEST(OffloadTransferCheck, SeesAFileChangedInPlaceWithItsSizeAndTime)
{
    TemporaryFolder folder;
    BashRunner runner;
    OffloadTransfer transfer(runner);
    folder.write("mac/upload.txt", "first");
    // With -a the copy keeps the file times, so the first comparison finds two equal folders and
    // returns no value.
    runner.run(QStringLiteral("cp -a '%1' '%2'").arg(folder.file("mac"), folder.file("drive")));
    EXPECT_EQ(transfer.copyDifferences(folder.file("mac/"), folder.file("drive/"), true), std::nullopt);

    // Both words have five letters, and touch -r then copies the time from the Mac's file. Size
    // and time agree again, and only reading the contents can show the difference.
    folder.write("drive/upload.txt", "other");
    runner.run(
        QStringLiteral("touch -r '%1' '%2'").arg(folder.file("mac/upload.txt"), folder.file("drive/upload.txt")));
    EXPECT_THAT(transfer.copyDifferences(folder.file("mac/"), folder.file("drive/"), true).value_or(""),
                ContainsText("upload.txt"));
}

// Every kind of change below the folder shows in a second look, also one that keeps a file's size and sets its time
// back, and a look at an unchanged folder finds nothing.
TEST(OffloadTransferCheck, ASecondLookSeesEveryChangeWithoutReadingTheFiles)
{
    struct Case {
        const char* name;
        QString command;
        const char* listed;
    };
    // The commands run inside the site folder. In the rewrite, touch can set back the time of the
    // content but not that of the last status change, which the system sets itself, and that is
    // what gives the change away. The -n for ln replaces the link lib instead of creating a new
    // one in the folder it points to.
    for (const auto& [name, command, listed] : {
             Case{"nothing", "true", nullptr},
             Case{"a rewrite of the same size, its time set back",
                  "touch -r src/app.php saved && printf 'other' > src/app.php && touch -r saved src/app.php",
                  "changed: src/app.php"},
             Case{"a new file", "printf photo > public/upload.jpg", "added: public/upload.jpg"},
             Case{"a removal", "rm src/app.php", "removed: src/app.php"},
             Case{"a mode", "chmod 600 public/index.php", "changed: public/index.php"},
             Case{"a link pointed elsewhere", "ln -sfn public lib", "changed: lib"},
             Case{"a rename", "mv src/app.php src/main.php", "added: src/main.php"},
         }) {
        SCOPED_TRACE(name);
        TemporaryFolder folder;
        folder.write("site/public/index.php", "<?php echo 'shop';");
        folder.write("site/src/app.php", "first");
        // Holds the old file time for the rewrite case. It lies next to the site folder, since a
        // helper file inside would be reported as a change of its own.
        folder.write("saved", "");
        QFile::link("src", folder.file("site/lib"));
        // Past the tick of the file system's clock, which a change made within it would not move.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto before = OffloadTransfer::FolderLook::of(folder.file("site"));
        // The word saved is replaced after the command has been filled in, so the shell gets the
        // full path of the helper file outside the site.
        BashRunner().run(
            QStringLiteral("cd '%1' && %2").arg(folder.file("site"), command).replace("saved", folder.file("saved")));
        const auto changes = before.changesIn(OffloadTransfer::FolderLook::of(folder.file("site")));
        if (listed)
            EXPECT_THAT(changes.value_or(""), ContainsText(listed));
        else
            EXPECT_EQ(changes, std::nullopt);
    }
}

// An entry changed within the tick before the look may change again without moving its times: only its content
// then tells. A file system that stamps whole seconds has a tick of a second.
TEST(OffloadTransferCheck, AChangeJustBeforeTheLookIsToldFromOnesLongBefore)
{
    using namespace std::chrono_literals;
    // changedBefore is the time between the change and the look, and a negative value puts the
    // change after the look began. wholeSeconds imitates a file system that drops the fractions of
    // its times.
    struct Case {
        const char* name;
        std::chrono::nanoseconds changedBefore;
        bool wholeSeconds;
        bool justBefore;
    };
    for (const auto& [name, changedBefore, wholeSeconds, justBefore] : {
             Case{"a fine clock, some milliseconds before", 30ms, false, true},
             Case{"a fine clock, half a second before", 500ms, false, false},
             Case{"whole seconds, a second before", 1s, true, true},
             Case{"whole seconds, three seconds before", 3s, true, false},
             Case{"after the look began", -5ms, false, true},
         }) {
        SCOPED_TRACE(name);
        OffloadTransfer::FolderLook look;
        // A fine clock is shown by times with a fraction. Taking 30 ms from 1800000000.123456789
        // gives 1800000000.093456789, which lies just before the look. With whole seconds, one
        // second before is stamped 1799999999, and the change still counts as just before.
        look.takenAt = 1'800'000'000s + (wholeSeconds ? 0ns : 123'456'789ns);
        const auto changed = std::chrono::floor<std::chrono::seconds>(look.takenAt - changedBefore);
        const std::chrono::nanoseconds stamp = wholeSeconds ? changed : look.takenAt - changedBefore;
        look.entries.insert("", {.contentChanged = 1'700'000'000s, .statusChanged = 1'700'000'000s});
        // Only the status time is recent here, while the content time is old. One such entry among
        // older ones is enough, so a check that looked at content times alone would miss it.
        look.entries.insert("src/app.php", {.contentChanged = 1'700'000'000s, .statusChanged = stamp});
        EXPECT_EQ(look.changedJustBefore(), justBefore);
    }
}

} // namespace
