#include "vintora-helper/Flows/StatusMenu.h"

#include "HelperFixture.h"
#include "Kit/TemporaryFolder.h"

#include <QDir>

#include <gmock/gmock.h>

namespace {

QStringList titles(const QList<MenuRow>& rows)
{
    QStringList titles;
    for (const MenuRow& row : rows)
        titles.append(row.kind == MenuRow::Kind::separator ? QStringLiteral("---") : row.title);
    return titles;
}

const QStringList routedTail{"---", "● CLI database routing on (stops on quit)", "---", "Open Vintora",
                             "Quit Drive Helper"};

} // namespace

TEST(StatusMenu, ShowsEachDriveWithItsStateAndActions)
{
    struct Case {
        const char* name;
        QList<DriveInfo> drives;
        QStringList rows;
    };
    DriveInfo crashed = drive("T7", true, false);
    crashed.databaseCrashed = true;
    for (const auto& [name, drives, rows] : {
             Case{"no drive", {}, {"No sites offloaded to a drive"}},
             Case{"running, three sites",
                  {drive("T7", true, true, {"a", "b", "c"})},
                  {"● T7 · 3 sites", "   Databases running", "   Eject T7"}},
             Case{"stopped",
                  {drive("T7", true, false)},
                  {"● T7 · 1 site", "   Databases stopped", "   Start databases", "   Eject T7"}},
             Case{"crashed",
                  {crashed},
                  {"● T7 · 1 site", "   Databases crashed on start", "   Start databases", "   Eject T7"}},
             Case{"no servers", {drive("T7", true, std::nullopt, {"a", "b"})}, {"● T7 · 2 sites", "   Eject T7"}},
             Case{"away", {drive("T7", false, std::nullopt)}, {"○ T7 · 1 site", "   Not connected"}},
             Case{"two drives",
                  {drive("A", false, true), drive("B", true, true)},
                  {"○ A · 1 site", "   Not connected", "---", "● B · 1 site", "   Databases running", "   Eject B"}},
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(titles(StatusMenu::rows({.drives = drives, .routingActive = true})), rows + routedTail);
    }
}

TEST(StatusMenu, DisablesTheEjectOfADriveBeingEjectedOnly)
{
    const auto rows = StatusMenu::rows(
        {.drives = {drive("A", true, true), drive("B", true, true)}, .busyDrives = {QStringLiteral("/Volumes/A")}});
    const auto ejectOf = [&](const QString& title) { return *std::ranges::find(rows, title, &MenuRow::title); };
    EXPECT_FALSE(ejectOf("   Ejecting…").enabled);
    EXPECT_TRUE(ejectOf("   Eject B").enabled);
    EXPECT_EQ(ejectOf("   Eject B").path, "/Volumes/B");
    EXPECT_EQ(ejectOf("   Eject B").action, MenuRow::Action::eject);
}

TEST(StatusMenu, EndsWithRoutingTheNoticeAndTheAppCommands)
{
    EXPECT_EQ(titles(StatusMenu::rows({})),
              (QStringList{"No sites offloaded to a drive", "---", "○ CLI database routing off", "---", "Open Vintora",
                           "Quit Drive Helper"}));
    EXPECT_EQ(
        titles(StatusMenu::rows({.routingRefusal = QStringLiteral("several"),
                                 .routingActive = true,
                                 .status = QStringLiteral("Databases started.")}))
            .mid(1, 4),
        (QStringList{"---", "○ CLI database routing off (several accounts on this Mac)", "---", "Databases started."}));
}

TEST(StatusMenu, GivesARecentSiteTheFolderOfTheFirstSiteWhoseFolderExists)
{
    TemporaryFolder folder;
    const QString kept = folder.path() + QStringLiteral("/shop");
    QDir().mkpath(kept);
    const QList<Domain> sites{{.name = "shop.test", .path = folder.path() + "/gone"},
                              {.name = "shop.test", .path = kept}};
    const auto rows = StatusMenu::rows(
        {.recentLinks = {QUrl("https://shop.test/"), QUrl("https://blog.test/"), QUrl("file:///no/host")},
         .sites = sites});
    EXPECT_EQ(titles(rows).mid(1, 2), (QStringList{"---", "Recent sites"}));
    EXPECT_EQ(rows[3].kind, MenuRow::Kind::recentSite);
    EXPECT_EQ(rows[3].folder, kept);
    EXPECT_EQ(rows[4].folder, std::nullopt);
    EXPECT_EQ(rows[5].folder, std::nullopt);
}

TEST(StatusMenu, CallsForAttentionWhenADriveIsAwayOrItsDatabasesStopped)
{
    EXPECT_FALSE(StatusMenu::needsAttention({}));
    EXPECT_FALSE(StatusMenu::needsAttention({drive("A", true, true), drive("B", true, std::nullopt)}));
    EXPECT_TRUE(StatusMenu::needsAttention({drive("A", true, true), drive("B", false, std::nullopt)}));
    EXPECT_TRUE(StatusMenu::needsAttention({drive("A", true, false)}));
}
