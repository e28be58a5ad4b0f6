#include "VintoraCore/Offload/MemoryPinning.h"

#include "Kit/TemporaryFolder.h"

#include <QDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;

namespace {

TEST(MemoryPinning, PinsEachConnectedOffloadFolderOnceByItsFirstSite)
{
    TemporaryFolder folder;
    const auto record = [&](const QString& name, const QString& offload, OffloadMode mode) {
        return OffloadRecord{.domainName = name,
                             .originalPath = folder.file("Sites/" + offload + "/public"),
                             .offloadPath = folder.file("T7/" + offload),
                             .mode = mode,
                             .groupName = offload == u"shop" ? std::optional<QString>("shop") : std::nullopt,
                             .docrootSubpath = "public"};
    };
    const QMap<QString, OffloadRecord> records{{"b.test", record("b.test", "shop", OffloadMode::external)},
                                               {"a.test", record("a.test", "shop", OffloadMode::external)},
                                               {"c.test", record("c.test", "away", OffloadMode::external)},
                                               {"d.test", record("d.test", "box", OffloadMode::archive)}};
    QDir().mkpath(folder.file("T7/shop/site"));
    QDir().mkpath(folder.file("T7/box/site"));
    const FolderRenameJournalStore journal(folder.file("folder-rename.json"));
    QStringList calls;
    const PinMemory pin = [&](const QString& site, const QString& local, const std::optional<QString>& subpath) {
        calls << site + " " + local + " " + subpath.value_or("");
        return ClaudeMemory::Result{.pinned = {site}};
    };

    const auto pinned = pinClaudeMemory(records, journal, {}, pin);
    ASSERT_EQ(pinned.size(), 1);
    EXPECT_EQ(pinned[0].first, "shop");
    EXPECT_THAT(calls, ElementsAre(folder.file("T7/shop/site") + " " + folder.file("Sites/shop") + " public"));

    folder.write("folder-rename.json", "{");
    EXPECT_TRUE(pinClaudeMemory(records, journal, {}, pin).isEmpty());
    EXPECT_EQ(pinClaudeMemory(records, journal, {.includingHeld = true}, pin).size(), 1);
}

} // namespace
