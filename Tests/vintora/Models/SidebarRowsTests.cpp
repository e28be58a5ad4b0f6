#include "vintora/Models/SidebarRows.h"

#include "Kit/Sites.h"
#include "Kit/TemporaryFolder.h"

#include <QDir>

#include <gmock/gmock.h>

TEST(GroupRow, CaptionAndDotFollowHowManyMembersAreAwayOrMissing)
{
    struct Case {
        GroupRowFacts facts;
        const char* caption;
        ThemeToken dot;
    };
    for (const auto& [facts, caption, dot] : {
             Case{{.total = 4}, "Shared docroot · 4", ThemeToken::statusOK},
             Case{{.total = 4, .offloaded = 2}, "Shared docroot · 4 · 2/4 offloaded", ThemeToken::statusWarn},
             Case{{.total = 4, .offloaded = 4}, "Shared docroot · 4 · offloaded", ThemeToken::accent},
             Case{{.total = 3, .verifiedDrupal = true, .offloaded = 1, .anyMissing = true},
                  "Drupal multisite · 3 · 1/3 offloaded",
                  ThemeToken::statusError},
         }) {
        SCOPED_TRACE(caption);
        EXPECT_EQ(groupCaption(facts), QString::fromUtf8(caption));
        EXPECT_EQ(groupDot(facts), dot);
    }
}

TEST(GroupRow, AMemberCountsMissingOnlyWhenNeitherItNorItsGroupIsOffloaded)
{
    TemporaryFolder folder;
    QDir().mkpath(folder.file("drupal/web"));
    const Domain present = site("one.test", folder.file("drupal/web"));
    const Domain gone = site("two.test", folder.file("gone"));
    const SidebarEntry entry{.group = MultisiteGroup{.docroot = folder.file("drupal/web")}, .members = {present, gone}};

    const GroupRowFacts plain = groupRowFacts(entry, {}, {});
    EXPECT_EQ(plain.name, "drupal");
    EXPECT_EQ(plain.total, 2);
    EXPECT_TRUE(plain.anyMissing);

    // One record moves the whole group: its members are away, not missing.
    const GroupRowFacts away = groupRowFacts(entry, {present.id, gone.id}, {{"one.test", OffloadRecord{}}});
    EXPECT_EQ(away.offloaded, 2);
    EXPECT_FALSE(away.anyMissing);
    EXPECT_FALSE(groupRowFacts(entry, {}, {{"two.test", OffloadRecord{}}}).anyMissing);
}

TEST(UnmanagedRow, SaysWhyTheHostIsKeptOrWhichManagedSiteHasItsName)
{
    ExistingSite simple{.name = "legacy.test", .locations = {{"/etc/apache2/other/legacy.conf", 3}}};
    const auto text = unmanagedRowText(simple, std::nullopt, std::nullopt);
    EXPECT_EQ(text.caption, "Simple site.");
    EXPECT_EQ(text.captionHelp, "Simple site.\n/etc/apache2/other/legacy.conf, line 3");
    EXPECT_EQ(text.accessibleValue, "Not managed");

    ExistingSite kept = simple;
    kept.keptReason = "It uses mod_rewrite rules.";
    EXPECT_EQ(unmanagedRowText(kept, std::nullopt, std::nullopt).caption, "Kept as it is. It uses mod_rewrite rules.");

    const auto clash = unmanagedRowText(simple, site("legacy.test", "/Users/alice/Sites/legacy"), std::nullopt);
    EXPECT_TRUE(clash.clashes);
    EXPECT_EQ(clash.caption, "Same name as legacy.test");
    EXPECT_THAT(clash.captionHelp.toStdString(),
                testing::EndsWith("or remove this one from /etc/apache2/other/legacy.conf."));
    EXPECT_EQ(clash.accessibleValue, "Not managed, same name as legacy.test");

    EXPECT_EQ(unmanagedRowText(ExistingSite{}, site("x.test", "/x"), std::nullopt).captionHelp.right(14),
              "from its file.");
    EXPECT_EQ(unmanagedRowText(ExistingSite{}, std::nullopt, std::nullopt).name, "Site without a name");
}
