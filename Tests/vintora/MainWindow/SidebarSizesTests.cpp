#include "Kit/EventLoop.h"
#include "Kit/TemporaryFolder.h"
#include "vintora/Kit/AwaitTask.h"
#include "vintora/Kit/ListedSites.h"
#include "vintora/Kit/SiteSizes.h"
#include "vintora/MainWindow/MainWindow.h"
#include "vintora/MainWindow/SidebarDelegate.h"
#include "vintora/MainWindow/SizeProgressBar.h"
#include "vintora/Models/SiteListModel.h"
#include "vintora/Models/SiteSizeStore.h"

#include <QDir>
#include <QLabel>
#include <QListView>
#include <QSemaphore>
#include <QStandardItemModel>

#include <gmock/gmock.h>

#include <memory>

namespace {

QAction* actionNamed(QWidget& window, const QString& text)
{
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Every help text met when the pointer crosses the row.
QSet<QString> helpsOf(const QModelIndex& index)
{
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 340, 48);
    QSet<QString> helps;
    for (int y = 0; y < option.rect.height(); ++y) {
        for (int x = 0; x < option.rect.width(); ++x) {
            if (const QString help = SidebarDelegate::helpAt(option, index, {x, y}); !help.isEmpty())
                helps.insert(help);
        }
    }
    return helps;
}

} // namespace

TEST(SidebarSizes, TheBarCountsTheSiteBeingMeasuredAndRecalculatingWaitsForIt)
{
    // The folder, then the database that the site's files might name.
    TemporaryFolder home;
    QDir(home.path()).mkpath(".config/vintora");
    QDir(home.path()).mkpath("Sites/shop");
    ListedSites files;
    files.onDisk = {Domain{.name = "shop.test", .path = home.file("Sites/shop")}};
    SiteListModel sites(files);
    MainWindow window(sites);
    awaitTask(sites.reload());
    auto gate = std::make_shared<QSemaphore>();
    SiteSizeStore sizes(gatedSizes(home.path(), home.file(".config/vintora/site-sizes.json"), gate, 1'234'567));
    window.setSizes(sizes);
    auto& bar = *window.findChild<SizeProgressBar*>(QStringLiteral("sizeProgress"));
    QAction& recalculate = *actionNamed(window, QStringLiteral("Recalculate Sizes"));
    const QModelIndex row = window.findChild<QListView*>(QStringLiteral("sidebar"))->model()->index(0, 0);
    EXPECT_TRUE(bar.isHidden());

    sizes.offloadStateChanged({}, window.domains());
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.findChildren<QLabel*>().first()->text(), "Calculating sizes 1/2");
    EXPECT_FALSE(recalculate.isEnabled());
    EXPECT_EQ(row.data(SidebarDelegate::sizeRole).toString(), "");

    gate->release();
    EXPECT_TRUE(processEventsUntil([&] { return !sizes.progress(); }));
    EXPECT_TRUE(bar.isHidden());
    EXPECT_TRUE(recalculate.isEnabled());
    EXPECT_EQ(row.data(SidebarDelegate::sizeRole).toString(), "1.2 MB");
}

TEST(SidebarSizes, TheCountNamesTheSiteBeingMeasuredAndNeverPassesTheTotal)
{
    EXPECT_EQ(sizeProgressText({.done = 0, .total = 12}), "Calculating sizes 1/12");
    EXPECT_EQ(sizeProgressText({.done = 3, .total = 12}), "Calculating sizes 4/12");
    EXPECT_EQ(sizeProgressText({.done = 12, .total = 12}), "Calculating sizes 12/12");
}

TEST(SidebarHelp, EachPartOfARowExplainsItself)
{
    QStandardItemModel model;
    auto* site = new QStandardItem("shop.test");
    site->setData(SidebarDelegate::site, SidebarDelegate::kindRole);
    site->setData("~/Sites/shop", SidebarDelegate::pathRole);
    site->setData("/Users/alice/Sites/shop", SidebarDelegate::fullPathRole);
    site->setData(true, SidebarDelegate::sslRole);
    site->setData("1.2 MB", SidebarDelegate::sizeRole);
    site->setData("archivebox", SidebarDelegate::sizeSymbolRole);
    site->setData("Archived: the last size measured", SidebarDelegate::sizeHelpRole);
    auto* group = new QStandardItem("shop");
    group->setData(SidebarDelegate::group, SidebarDelegate::kindRole);
    group->setData("3.4 GB", SidebarDelegate::sizeRole);
    group->setData("The drive is away: the last size measured", SidebarDelegate::sizeHelpRole);
    model.appendRow(site);
    model.appendRow(group);
    const QModelIndex siteRow = model.index(0, 0);

    EXPECT_EQ(helpsOf(siteRow),
              QSet<QString>({"HTTPS (port 443)", "/Users/alice/Sites/shop", "Archived: the last size measured"}));
    site->setData(true, SidebarDelegate::missingRole);
    site->setData(false, SidebarDelegate::sslRole);
    site->setData(QVariant(), SidebarDelegate::sizeRole);
    EXPECT_EQ(helpsOf(siteRow), QSet<QString>({"Document root not found: /Users/alice/Sites/shop"}));
    EXPECT_EQ(helpsOf(model.index(1, 0)), QSet<QString>({"The drive is away: the last size measured"}));
}
