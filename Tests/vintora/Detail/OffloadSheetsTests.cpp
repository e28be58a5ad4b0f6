#include "vintora/Detail/OffloadSheets.h"

#include <gmock/gmock.h>

namespace {

QStringList labels(const OffloadPreview& preview)
{
    QStringList names;
    for (const auto& row : preview.rows)
        names.append(row.first);
    return names;
}

} // namespace

TEST(OffloadPreview, ShowsTheFixedRowsOfEachModeAndTheFolderThatMoves)
{
    const QString home = "/Users/alice";
    const Domain plain{.name = "shop.test", .path = home + "/Sites/shop"};
    const OffloadPreview external = offloadPreview(plain, OffloadMode::external, {plain}, home);
    EXPECT_EQ(external.title, "Offload shop.test");
    EXPECT_EQ(labels(external), (QStringList{"Files", "Database", "Vhost", "Source", "Drive unplugged"}));
    EXPECT_TRUE(external.groupLabel.isEmpty());

    const Domain nested{.name = "a.test", .path = home + "/Sites/project/web/public"};
    const Domain twin{.name = "b.test", .path = nested.path};
    const Domain third{.name = "c.test", .path = nested.path};
    const OffloadPreview archive = offloadPreview(nested, OffloadMode::archive, {nested, twin, third}, home);
    EXPECT_EQ(archive.title, "Archive web");
    EXPECT_EQ(archive.groupLabel, "Sites moving together (3)");
    EXPECT_EQ(labels(archive), (QStringList{"Folder", "Files", "Database", "Source"}));
    EXPECT_EQ(archive.rows[0].second, "The whole site folder project/ and everything in it (docroot: web/public/)");
}

TEST(OffloadProgress, OnlyTheManagersOwnEndingCountsAsSuccess)
{
    EXPECT_EQ(offloadProgressLook(true, ""), (OffloadProgressLook{.running = true, .text = "Working…"}));
    EXPECT_TRUE(offloadProgressLook(false, "Offload complete.").succeeded);
    EXPECT_FALSE(offloadProgressLook(false, "Copying files…").succeeded);
    EXPECT_FALSE(offloadProgressLook(false, "Complete?").succeeded);
}
