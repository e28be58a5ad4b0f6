#include "vintora/Detail/SiteDetailPane.h"

#include "Kit/EventLoop.h"
#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "vintora/Kit/SiteSizes.h"
#include "vintora/Models/SiteSizeStore.h"

#include <QDir>
#include <QLabel>
#include <QScopeGuard>
#include <QSemaphore>

#include <gmock/gmock.h>

#include <memory>

namespace {

SiteDetailPane::Services paneServices()
{
    return {.records = [] { return QMap<QString, OffloadRecord>{}; },
            .environment = [](const QString&) { return std::optional<SiteEnvironment>(); },
            .vhostConfig = [](const Domain&) { return QString(); },
            .vhostsPath = [] { return QStringLiteral("/etc/apache2/sites-enabled/vhosts.conf"); },
            .templates = [] { return QList<SiteTemplate>{}; },
            .supportsFPM = [] { return true; }};
}

QString sizeChip(const SiteDetailPane& pane)
{
    return pane.findChild<QLabel*>(QStringLiteral("SizeChip"))->text();
}

} // namespace

TEST(SiteDetailPane, ASiteWhoseSizeIsKnownIsNotShownAsMeasuredWhileTheSiteBeforeIsStillWalked)
{
    TemporaryFolder home;
    QDir(home.path()).mkpath("shop");
    QDir(home.path()).mkpath("blog");
    const Domain shop{.name = "shop.test", .path = home.file("shop")};
    const Domain blog{.name = "blog.test", .path = home.file("blog")};
    auto gate = std::make_shared<QSemaphore>();
    // No walk is left waiting when a check fails.
    const auto letGo = qScopeGuard([gate] { gate->release(2); });
    SiteSizeStore sizes(gatedSizes(home.path(), home.file("sizes.json"), gate, 350));
    SiteDetailPane pane(sizes, paneServices());

    gate->release();
    pane.present(blog, {shop, blog});
    ASSERT_TRUE(processEventsUntil([&] { return sizeChip(pane).startsWith("350 bytes"); }));

    pane.present(shop, {shop, blog});
    EXPECT_EQ(sizeChip(pane), "Calculating… Disk  ·  Sniffing DB… DB");
    pane.present(blog, {shop, blog});
    EXPECT_EQ(sizeChip(pane), "350 bytes Disk  ·  N/A DB");

    gate->release();
    ASSERT_TRUE(processEventsUntil([&] { return sizes.snapshot(shop).files.has_value(); }));
    EXPECT_EQ(sizeChip(pane), "350 bytes Disk  ·  N/A DB");
}
