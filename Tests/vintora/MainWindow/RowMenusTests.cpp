#include "vintora/MainWindow/RowMenus.h"

#include "Kit/TemporaryFolder.h"

#include <QMenu>

#include <gmock/gmock.h>

namespace {

// Each item as its title, "(off)" after a disabled one, "—" for a divider.
QStringList items(const QMenu& menu)
{
    QStringList titles;
    for (const QAction* action : menu.actions())
        titles.append(action->isSeparator() ? QStringLiteral("—")
                                            : action->text() + (action->isEnabled() ? "" : " (off)"));
    return titles;
}

QAction* item(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

} // namespace

TEST(RowMenus, ASiteRowOffersEditAndKeepsAnOffloadedSiteFromDeletion)
{
    TemporaryFolder folder;
    struct Case {
        const char* name;
        Domain site;
        bool onRecord;
        QStringList items;
    };
    folder.write("shop/index.html", "s");
    for (const auto& [name, site, onRecord, expected] :
         {Case{"online",
               {.name = "shop.test", .path = folder.file("shop")},
               false,
               {"Open in Browser", "Reveal in Finder", "Open in Terminal", "Copy URL", "—", "Pin", "Edit…", "—",
                "Delete…"}},
          Case{"missing folder",
               {.name = "gone.test", .path = folder.file("gone"), .pinned = true},
               false,
               {"Open in Browser", "Reveal in Finder (off)", "Open in Terminal (off)", "Copy URL", "—", "Unpin",
                "Edit…", "—", "Delete…"}},
          Case{"offloaded, its folder on a drive that is away",
               {.name = "away.test", .path = folder.file("away")},
               true,
               {"Open in Browser", "Reveal in Finder", "Open in Terminal", "Copy URL", "—", "Pin", "Edit…", "—",
                "Delete… (off)"}}}) {
        SCOPED_TRACE(name);
        QMenu menu;
        fillSiteMenu(menu, site, onRecord, {});
        EXPECT_EQ(items(menu), expected);
    }

    int pins = 0;
    int edits = 0;
    int removals = 0;
    QMenu menu;
    fillSiteMenu(menu, {.name = "shop.test", .path = folder.file("shop")}, false,
                 {.togglePin = [&] { ++pins; }, .edit = [&] { ++edits; }, .remove = [&] { ++removals; }});
    for (const char* title : {"Pin", "Edit…", "Delete…"})
        item(menu, title)->trigger();
    EXPECT_EQ(std::tuple(pins, edits, removals), std::tuple(1, 1, 1));
}

TEST(RowMenus, AnUnmanagedHostOffersImportOnlyWhenItCanBeImportedAndNothingItCannotDo)
{
    const ExistingSite full{.name = "legacy.test",
                            .documentRoot = "/Users/alice/Sites/legacy",
                            .ports = {"443"},
                            .locations = {{.file = "/opt/homebrew/etc/httpd/extra/legacy.conf", .line = 3}}};
    struct Case {
        const char* name;
        ExistingSite site;
        bool importable;
        QStringList items;
    };
    for (const auto& [name, site, importable, expected] :
         {Case{"everything",
               full,
               true,
               {"Import…", "—", "Open in Browser", "Reveal Folder in Finder", "Reveal Config File in Finder"}},
          Case{"kept as it is",
               full,
               false,
               {"Open in Browser", "Reveal Folder in Finder", "Reveal Config File in Finder"}},
          Case{"no root, no file", {.name = "bare.test", .ports = {"80"}}, false, {"Open in Browser"}},
          Case{"no name", {.documentRoot = "/srv/www"}, false, {"Reveal Folder in Finder"}},
          Case{"a name that is no address", {.name = "bad name.test"}, false, {}}}) {
        SCOPED_TRACE(name);
        QMenu menu;
        fillUnmanagedMenu(menu, site, importable ? std::function<void()>([] {}) : nullptr);
        EXPECT_EQ(items(menu), expected);
    }

    bool imported = false;
    QMenu menu;
    fillUnmanagedMenu(menu, full, [&] { imported = true; });
    item(menu, "Import…")->trigger();
    EXPECT_TRUE(imported);
}
