#include "vintora/Models/SiteSizeStore.h"

#include "Kit/EventLoop.h"
#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "vintora/Kit/AwaitTask.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>

#include <atomic>
#include <memory>
#include <semaphore>

using testing::Pair;
using testing::UnorderedElementsAre;

namespace {

// Sites in folders of a temporary home, offload records to taste, and walks that count themselves.
struct Fixture {
    TemporaryFolder home;
    QMap<QString, OffloadRecord> records;
    QMap<QString, std::pair<QString, qint64>> databases;
    std::shared_ptr<std::atomic<int>> walks = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<QList<QSet<QString>>> excluded = std::make_shared<QList<QSet<QString>>>();
    std::shared_ptr<std::counting_semaphore<>> gate;

    Fixture() { QDir(home.path()).mkpath(".config/vintora"); }

    QString folder(const QString& relative) const
    {
        QDir(home.path()).mkpath(relative);
        return home.file(relative);
    }

    Domain site(const QString& name, const QString& relative) const { return {.name = name, .path = folder(relative)}; }

    QString cacheFile() const { return home.file(".config/vintora/site-sizes.json"); }

    SiteSizeStore::Services services()
    {
        return {
            .records = [this] { return records; },
            .folderBytes =
                [walks = walks, excluded = excluded, gate = gate](const QString& folder,
                                                                  const QSet<QString>& excluding) {
                    if (gate)
                        gate->acquire();
                    ++*walks;
                    excluded->append(excluding);
                    return std::optional<qint64>(folder.size() * 100);
                },
            .databaseInfo = [databases = databases](const Domain& site) -> std::optional<std::pair<QString, qint64>> {
                if (!databases.contains(site.name))
                    return std::nullopt;
                return databases.value(site.name);
            },
            .driveDatabaseBytes = [](const OffloadRecord&) { return std::optional<qint64>(7); },
            .cacheFile = cacheFile(),
            .home = home.path()};
    }
};

// Runs the store's passes to their end.
void settle(SiteSizeStore& store)
{
    EXPECT_TRUE(processEventsUntil([&] { return !store.progress(); }));
}

OffloadRecord archived(const QString& name, const QString& originalPath)
{
    return {.domainName = name,
            .originalPath = originalPath,
            .offloadPath = "/Volumes/Gone/" + name,
            .mode = OffloadMode::archive};
}

} // namespace

TEST(SiteSizeStore, MeasuresNothingBeforeTheOffloadStateIsKnown)
{
    Fixture f;
    SiteSizeStore store(f.services());
    store.refresh({f.site("shop.test", "Sites/shop")});
    EXPECT_FALSE(store.progress());
    processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(*f.walks, 0);
}

TEST(SiteSizeStore, TheFirstPassMeasuresEverySiteOnceAndLaterPassesOnlyNewOnes)
{
    Fixture f;
    const Domain shop = f.site("shop.test", "Sites/shop");
    const Domain twin = f.site("twin.test", "Sites/shop");
    f.databases.insert("shop.test", {"shop", 4096});
    const QString shopFolder = FolderResolver::normalizedRoot(shop.path);
    f.home.write(
        ".config/vintora/site-sizes.json",
        QJsonDocument(QJsonObject{{"fileBytes", QJsonObject{{shopFolder, 1}}}, {"dbBytes", QJsonObject{}}}).toJson());
    SiteSizeStore store(f.services());
    EXPECT_EQ(store.snapshot(shop).files, 1);

    QList<SiteSizeStore::Progress> seen;
    QObject::connect(&store, &SiteSizeStore::changed, [&] {
        if (store.progress() && (seen.isEmpty() || seen.last() != *store.progress()))
            seen.append(*store.progress());
    });
    store.offloadStateChanged({}, {shop, twin});
    settle(store);
    // One walk for the shared folder, two database look-ups.
    EXPECT_EQ(*f.walks, 1);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first().total, 3);
    EXPECT_EQ(seen.first().path, "~/Sites/shop");
    EXPECT_EQ(seen.last().path, "database · twin.test");
    EXPECT_EQ(store.snapshot(shop),
              (SiteSizeStore::Snapshot{.files = shopFolder.size() * 100, .database = 4096, .hasDatabase = true}));
    EXPECT_EQ(store.snapshot(twin).hasDatabase, false);
    EXPECT_EQ(store.dbKeys(), (QMap<QString, QString>{{"shop.test", "l:shop"}}));

    const Domain fresh = f.site("new.test", "Sites/new");
    store.refresh({shop, twin, fresh});
    settle(store);
    EXPECT_EQ(*f.walks, 2);
    store.refresh({shop, twin, fresh});
    EXPECT_FALSE(store.progress());
    EXPECT_EQ(*f.walks, 2);

    const auto saved = QJsonDocument::fromJson(f.home.read(".config/vintora/site-sizes.json")).object();
    EXPECT_EQ(saved.value("dbBytes").toObject().value("shop.test").toInteger(), 4096);
    EXPECT_EQ(saved.value("dbKeys").toObject().value("shop.test").toString(), "l:shop");
}

TEST(SiteSizeStore, AFolderLeavesOutTheFoldersOfSitesInsideIt)
{
    Fixture f;
    const Domain outer = f.site("a.test", "x/a");
    const Domain inner = f.site("b.test", "x/a/sub/b");
    const QString root = FolderResolver::normalizedRoot(outer.path);
    EXPECT_EQ(SiteSizeStore::nestedProjectDirs(root, {outer, inner}), QSet<QString>{root + "/sub"});
}

TEST(SiteSizeStore, ArchivedAndDriveAwaySitesKeepTheirLastSizesWithAMark)
{
    Fixture f;
    const Domain kept = f.site("kept.test", "Sites/kept");
    const Domain away{.name = "away.test", .path = "/Volumes/Gone/away/public"};
    f.records.insert("kept.test", archived("kept.test", kept.path));
    OffloadRecord drive = archived("away.test", f.home.file("Sites/away"));
    drive.mode = OffloadMode::external;
    drive.database = "away";
    drive.dbInstance = "0badf00d";
    f.records.insert("away.test", drive);
    SiteSizeStore store(f.services());
    store.offloadStateChanged({"kept.test", "away.test"}, {kept, away});
    settle(store);
    EXPECT_EQ(*f.walks, 0);
    EXPECT_TRUE(store.snapshot(kept).cached);
    EXPECT_EQ(store.sizeMark(kept)->symbol, "archivebox");
    EXPECT_EQ(store.sizeMark(kept)->help, "Archived: size before archiving shown");
    EXPECT_EQ(store.sizeMark(away)->symbol, "externaldrive.badge.xmark");
    EXPECT_EQ(store.sizeMark(QList<Domain>{kept, away})->symbol, "externaldrive.badge.xmark");
    EXPECT_EQ(store.sizeMark(QList<Domain>{f.site("plain.test", "Sites/plain")}), std::nullopt);
}

TEST(SiteSizeStore, AGroupCountsASharedDatabaseOnce)
{
    Fixture f;
    f.home.write(".config/vintora/site-sizes.json",
                 R"({"fileBytes": {"/srv/shared": 1000},
                     "dbBytes": {"a.test": 10, "b.test": 10, "c.test": 5, "d.test": 5},
                     "dbKeys": {"a.test": "l:shared", "b.test": "l:shared"}})");
    SiteSizeStore store(f.services());
    const auto member = [](const QString& name) { return Domain{.name = name, .path = "/srv/elsewhere"}; };
    const MultisiteGroup group{.docroot = "/srv/shared"};
    EXPECT_EQ(store.size(group, {member("a.test"), member("b.test"), member("c.test"), member("d.test")}), 1020);
    EXPECT_EQ(store.size(member("nothing.test")), std::nullopt);
}

TEST(SiteSizeStore, ACacheWithoutDatabaseSizesLoadsNothing)
{
    Fixture f;
    f.home.write(".config/vintora/site-sizes.json", R"({"fileBytes": {"/srv/a": 1}})");
    EXPECT_TRUE(SiteSizeStore(f.services()).fileBytes().isEmpty());
    f.home.write(".config/vintora/site-sizes.json", R"({"fileBytes": {"/srv/a": 1}, "dbBytes": {}})");
    EXPECT_EQ(SiteSizeStore(f.services()).fileBytes().value("/srv/a"), 1);
    f.home.write(".config/vintora/site-sizes.json", "not json");
    EXPECT_TRUE(SiteSizeStore(f.services()).fileBytes().isEmpty());
}

TEST(SiteSizeStore, SizesFollowAFolderOnlyWhenItReallyMoved)
{
    Fixture f;
    const QString from = f.folder("Drive/My Sites");
    const QString to = f.home.file("Drive/My-Sites");
    f.home.write(".config/vintora/site-sizes.json",
                 QJsonDocument(QJsonObject{{"fileBytes", QJsonObject{{from + "/shop", 5}, {"/srv/other", 6}}},
                                           {"dbBytes", QJsonObject{}}})
                     .toJson());
    SiteSizeStore store(f.services());
    store.relocate(from, to);
    EXPECT_THAT(store.fileBytes().keys(), UnorderedElementsAre(from + "/shop", "/srv/other"))
        << "the old folder is there";

    QDir().rmdir(from);
    store.relocate(from, to);
    EXPECT_THAT(store.fileBytes().keys(), UnorderedElementsAre(from + "/shop", "/srv/other"))
        << "a failed rename, or no drive";

    QDir().mkpath(to);
    store.relocate(from, to);
    EXPECT_THAT(store.fileBytes().toStdMap(), UnorderedElementsAre(Pair("/srv/other", 6), Pair(to + "/shop", 5)));
    const auto saved = QJsonDocument::fromJson(f.home.read(".config/vintora/site-sizes.json")).object();
    EXPECT_EQ(saved.value("fileBytes").toObject().value(to + "/shop").toInteger(), 5);
}

TEST(SiteSizeStore, TheHomeFolderIsShortenedOnlyAsAWholeFolder)
{
    Fixture f;
    const Domain neighbour{.name = "anna.test", .path = f.folder("anna")};
    SiteSizeStore::Services services = f.services();
    services.home = f.home.file("ann");
    SiteSizeStore store(services);
    std::optional<QString> path;
    QObject::connect(&store, &SiteSizeStore::changed, [&] {
        if (store.progress() && !path)
            path = store.progress()->path;
    });
    store.offloadStateChanged({}, {neighbour});
    settle(store);
    EXPECT_EQ(path, FolderResolver::normalizedRoot(neighbour.path));
}

TEST(SiteSizeStore, AWalkOfAStalePassStoresNothing)
{
    Fixture f;
    f.gate = std::make_shared<std::counting_semaphore<>>(0);
    const Domain shop = f.site("shop.test", "Sites/shop");
    SiteSizeStore store(f.services());
    store.offloadStateChanged({}, {shop});
    ASSERT_TRUE(store.progress());
    store.refresh({});
    f.gate->release();
    processEventsUntil([&] { return *f.walks == 1; });
    processEventsUntil([] { return false; }, 50);
    EXPECT_TRUE(store.fileBytes().isEmpty());

    store.refresh({shop});
    f.gate->release();
    settle(store);
    EXPECT_FALSE(store.fileBytes().isEmpty());
}

TEST(SiteSizeStore, APathThatComesToPointElsewhereIsMeasuredAtItsNewFolderAtTheNextPass)
{
    Fixture f;
    const QString real = f.folder("Sites/real");
    const QString other = f.folder("Sites/other");
    const QString link = f.home.file("Sites/link");
    ASSERT_TRUE(QFile::link(real, link));
    const Domain site{.name = "shop.test", .path = link};
    SiteSizeStore store(f.services());
    store.offloadStateChanged({}, {site});
    settle(store);
    ASSERT_EQ(store.snapshot(site).files, FolderResolver::normalizedRoot(real).size() * 100);

    // The folders are resolved again for each plan, not kept from the last one.
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(other, link));
    store.refresh({site});
    settle(store);
    EXPECT_EQ(*f.walks, 2);
    EXPECT_THAT(store.fileBytes().keys(), testing::Contains(FolderResolver::normalizedRoot(other)));
}
