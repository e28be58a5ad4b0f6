#include "Kit/Sites.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Sites/FolderResolver.h"
#include "vintora/Kit/AwaitTask.h"
#include "vintora/Kit/ListedSites.h"
#include "vintora/MainWindow/MainWindow.h"
#include "vintora/MainWindow/SidebarDelegate.h"
#include "vintora/Models/SiteListModel.h"
#include "vintora/Theme/AppDefaults.h"
#include "vintora/Theme/Look.h"
#include "vintora/Theme/ThemeStore.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

#include <tuple>

namespace {

// Each row of the sidebar as one line: "# header", "> group (caption)" or "v group (caption)", "  member" under an
// open group, "site" otherwise.
QStringList rows(QListView& list)
{
    QStringList lines;
    const QAbstractItemModel& model = *list.model();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        const QString text = index.data().toString();
        switch (index.data(SidebarDelegate::kindRole).toInt()) {
        case SidebarDelegate::header:
            lines << "# " + text;
            break;
        case SidebarDelegate::group:
            lines << (index.data(SidebarDelegate::expandedRole).toBool() ? "v " : "> ") + text + " ("
                         + index.data(SidebarDelegate::captionRole).toString() + ")";
            break;
        case SidebarDelegate::placeholder:
            lines << "? " + text;
            break;
        default:
            lines << (index.data(SidebarDelegate::indentedRole).toBool() ? "  " : "") + text;
        }
    }
    return lines;
}

QModelIndex rowNamed(QListView& list, const QString& text)
{
    const QAbstractItemModel& model = *list.model();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row, 0).data().toString() == text)
            return model.index(row, 0);
    }
    return {};
}

// The shown window over sites that share one Drupal project in shop/web, but for `alone`, which has a folder of its
// own; no group is remembered folded.
struct SharedDrupalFolder {
    SharedDrupalFolder(const QStringList& names, const QString& alone)
    {
        folder.write("shop/web/core/lib/Drupal.php", "<?php\n");
        for (const QString& name : names)
            files.onDisk.append(name == alone ? site(name, folder.write(name + "/index.html", name.toUtf8()))
                                              : site(name, folder.file("shop/web")));
        appDefaults().remove("collapsedMultisiteGroups");
        awaitTask(sites.reload());
        window.show();
    }

    QListView& list() { return *window.findChild<QListView*>(QStringLiteral("sidebar")); }

    TemporaryFolder folder;
    ListedSites files;
    SiteListModel sites{files};
    MainWindow window{sites};
};

} // namespace

TEST(Sidebar, SitesSharingAFolderFoldIntoOneGroupWhoseStateIsKeptByFolder)
{
    SharedDrupalFolder shop({"b.test", "a.test", "c.test", "d.test"}, "a.test");
    const QString docroot = FolderResolver::normalizedRoot(shop.folder.file("shop/web"));
    QListView& list = shop.list();

    EXPECT_THAT(rows(list),
                testing::ElementsAre("a.test", "v shop (Drupal multisite · 3)", "  b.test", "  c.test", "  d.test"));
    const QModelIndex group = rowNamed(list, "shop");
    EXPECT_EQ(group.data(Qt::AccessibleDescriptionRole), "Expanded");
    EXPECT_FALSE(group.flags() & Qt::ItemIsSelectable);

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(group).center());
    EXPECT_THAT(rows(list), testing::ElementsAre("a.test", "> shop (Drupal multisite · 3)"));
    EXPECT_EQ(appDefaults().value("collapsedMultisiteGroups").toString(), docroot);

    // A second window, as after a relaunch, finds the group still folded.
    MainWindow again(shop.sites);
    awaitTask(shop.sites.reload());
    EXPECT_THAT(rows(*again.findChild<QListView*>(QStringLiteral("sidebar"))),
                testing::ElementsAre("a.test", "> shop (Drupal multisite · 3)"));

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(rowNamed(list, "shop")).center());
    EXPECT_EQ(appDefaults().value("collapsedMultisiteGroups").toString(), "");
    EXPECT_EQ(rows(list).size(), 5);
}

TEST(Sidebar, TheGroupsFoundWithAReadNameTheSitesAsTheListKeepsThem)
{
    SharedDrupalFolder shop({"b.test", "a.test", "c.test"}, "a.test");
    const auto members = [&] {
        QStringList names;
        for (const MultisiteGroup& group : shop.sites.groups()) {
            for (const QUuid& id : group.domainIDs) {
                const auto found = std::find_if(shop.sites.domains().cbegin(), shop.sites.domains().cend(),
                                                [&](const Domain& site) { return site.id == id; });
                names << (found == shop.sites.domains().cend() ? QStringLiteral("?") : found->name);
            }
        }
        return names;
    };
    EXPECT_THAT(members(), testing::ElementsAre("b.test", "c.test"));

    // A read makes new ids, which the sites shown before keep; a pin moves no folder.
    awaitTask(shop.sites.reload());
    EXPECT_THAT(members(), testing::ElementsAre("b.test", "c.test"));
    shop.sites.setPinned("c.test", true);
    EXPECT_THAT(members(), testing::ElementsAre("b.test", "c.test"));
    EXPECT_THAT(rows(shop.list()),
                testing::ElementsAre("# Pinned", "v shop (Drupal multisite · 1)", "  c.test", "# Sites", "a.test",
                                     "v shop (Drupal multisite · 1)", "  b.test"));
}

TEST(Sidebar, ASearchThatFindsNothingSaysSoWithoutHeaders)
{
    TemporaryFolder folder;
    ListedSites files;
    Domain pinned = site("shop.test", folder.write("shop/index.html", "s"));
    pinned.pinned = true;
    files.onDisk = {pinned, site("blog.test", folder.write("blog/index.html", "b"))};
    SiteListModel sites(files);
    MainWindow window(sites);
    awaitTask(sites.reload());
    QListView& list = *window.findChild<QListView*>(QStringLiteral("sidebar"));
    EXPECT_THAT(rows(list), testing::ElementsAre("# Pinned", "shop.test", "# Sites", "blog.test"));

    QLineEdit& search = *window.findChild<QLineEdit*>(QStringLiteral("search"));
    search.setText("zzz");
    EXPECT_THAT(rows(list), testing::ElementsAre("? No Results for “zzz”"));
    search.clear();
    EXPECT_EQ(rows(list).size(), 4);
}

TEST(Sidebar, ARowShownAgainAfterASearchShowsItsSiteAsTheListWasLastRead)
{
    TemporaryFolder folder;
    ListedSites files;
    const QString shopFolder = QFileInfo(folder.write("shop/index.html", "s")).path();
    files.onDisk = {site("shop.test", {.path = shopFolder, .ssl = false}),
                    site("blog.test", QFileInfo(folder.write("blog/index.html", "b")).path())};
    SiteListModel sites(files);
    MainWindow window(sites);
    awaitTask(sites.reload());
    QListView& list = *window.findChild<QListView*>(QStringLiteral("sidebar"));
    QLineEdit& search = *window.findChild<QLineEdit*>(QStringLiteral("search"));
    const auto shop = [&list] {
        const QModelIndex row = rowNamed(list, "shop.test");
        return std::tuple(row.data(SidebarDelegate::fullPathRole).toString(),
                          row.data(SidebarDelegate::sslRole).toBool(), row.data(SidebarDelegate::missingRole).toBool());
    };
    search.setText("shop");
    search.clear();
    EXPECT_EQ(shop(), std::tuple(shopFolder, false, false));

    // Read again with another folder and SSL on, then with that folder gone.
    const QString storeFolder = QFileInfo(folder.write("store/index.html", "s")).path();
    files.onDisk[0] = site("shop.test", {.path = storeFolder, .ssl = true});
    awaitTask(sites.reload());
    EXPECT_EQ(shop(), std::tuple(storeFolder, true, false));
    search.setText("shop");
    EXPECT_EQ(shop(), std::tuple(storeFolder, true, false));
    ASSERT_TRUE(QDir(storeFolder).removeRecursively());
    awaitTask(sites.reload());
    EXPECT_EQ(shop(), std::tuple(storeFolder, true, true));
    EXPECT_THAT(rows(list), testing::ElementsAre("shop.test"));
    search.clear();
    EXPECT_EQ(shop(), std::tuple(storeFolder, true, true));
}

TEST(Sidebar, ChoosingAnotherSiteWhileTheMailIsShownShowsThatSite)
{
    TemporaryFolder folder;
    ListedSites files;
    files.onDisk = {site("a.test", folder.write("a/index.html", "a")),
                    site("b.test", folder.write("b/index.html", "b"))};
    SiteListModel sites(files);
    MainWindow window(sites);
    awaitTask(sites.reload());
    window.show();
    window.select("a.test");
    const auto buttons = window.findChildren<QToolButton*>();
    const auto mail = std::find_if(buttons.cbegin(), buttons.cend(), [](auto* b) { return b->text() == "Mail"; });
    ASSERT_NE(mail, buttons.cend());
    QList<bool> shown;
    QObject::connect(&window, &MainWindow::mailShownChanged, [&](bool now) { shown.append(now); });

    QTest::mouseClick(*mail, Qt::LeftButton);
    window.select("a.test");
    EXPECT_TRUE(window.isShowingMail()) << "the same site again keeps the mail";
    window.select("b.test");
    EXPECT_FALSE(window.isShowingMail());
    EXPECT_EQ(shown, (QList<bool>{true, false}));
    EXPECT_EQ(window.selectedDomain()->name, "b.test");
}

TEST(Sidebar, FoldingAGroupWithNoSiteChosenChoosesNone)
{
    SharedDrupalFolder shop({"b.test", "c.test", "a.test"}, "a.test");
    MainWindow& window = shop.window;
    QListView& list = shop.list();
    int changes = 0;
    QObject::connect(&window, &MainWindow::selectionChanged, [&] { ++changes; });

    for (const char* fold : {"collapsed", "expanded"}) {
        SCOPED_TRACE(fold);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(rowNamed(list, "shop")).center());
        QCoreApplication::processEvents();
        EXPECT_EQ(window.selectedDomain(), std::nullopt);
        EXPECT_FALSE(list.selectionModel()->hasSelection());
        EXPECT_EQ(changes, 0);
    }

    // A site chosen stays chosen, and highlighted, through a fold of its own group.
    window.select("b.test");
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(rowNamed(list, "shop")).center());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(rowNamed(list, "shop")).center());
    EXPECT_EQ(window.selectedDomain().value_or(Domain{}).name, "b.test");
    EXPECT_EQ(list.currentIndex().data().toString(), "b.test");
}

TEST(Sidebar, TheListShowsTheThemesBackgroundInEveryTheme)
{
    TemporaryFolder folder;
    ListedSites files;
    files.onDisk = {site("a.test", folder.write("a/index.html", "a"))};
    SiteListModel sites(files);
    MainWindow window(sites);
    awaitTask(sites.reload());
    window.resize(1000, 700);
    window.show();
    QListView& list = *window.findChild<QListView*>(QStringLiteral("sidebar"));
    for (const char* theme : {"light", "dark"}) {
        SCOPED_TRACE(theme);
        ThemeStore::shared().setSelectedID(theme);
        QCoreApplication::processEvents();
        const QImage drawn = list.viewport()->grab().toImage();
        // Below the one row.
        EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() - 4).rgb(), Look::shared().theme().bg().rgb());
    }
    ThemeStore::shared().setSelectedID("system");
}

TEST(Sidebar, AtTheSmallestWidthTheInspectorKeepsItsWidthBesideTheSite)
{
    TemporaryFolder folder;
    ListedSites files;
    files.onDisk = {site("a.test", folder.write("a/index.html", "a"))};
    SiteListModel sites(files);
    MainWindow window(sites);
    awaitTask(sites.reload());
    window.show();
    window.select("a.test");
    window.setInspectorShown(true);
    window.resize(window.minimumSize());
    QCoreApplication::processEvents();
    auto* splitter = window.findChild<QSplitter*>();
    ASSERT_TRUE(splitter && splitter->widget(2)->isVisible());
    const QList<int> widths = splitter->sizes();
    EXPECT_GE(widths[0], 260) << "the sidebar";
    EXPECT_GE(widths[2], 280) << "the inspector";
    EXPECT_LE(window.width(), 780);
}

TEST(Sidebar, TheToolbarFitsTheWindowAtItsDefaultWidth)
{
    ListedSites files;
    SiteListModel sites(files);
    MainWindow window(sites);
    awaitTask(sites.reload());
    window.resize(1080, 700);
    window.show();
    QCoreApplication::processEvents();
    QToolButton* more = nullptr;
    for (QToolButton* button : window.findChildren<QToolButton*>()) {
        if (button->objectName() == "qt_toolbar_ext_button")
            EXPECT_FALSE(button->isVisible()) << "the toolbar overflows";
        if (button->text() == "More")
            more = button;
    }
    ASSERT_TRUE(more && more->isVisible());
    EXPECT_GE(more->width(), more->sizeHint().width());
}
