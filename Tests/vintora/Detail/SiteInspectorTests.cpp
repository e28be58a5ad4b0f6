#include "vintora/Detail/SiteInspector.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

namespace {

SiteEditCheck shopAmong(const QList<Domain>& others)
{
    const Domain shop{.name = "shop.test", .path = "/Users/alice/Sites/shop", .aliases = "www.shop.test"};
    return {.original = shop, .existing = QList<Domain>{shop} + others};
}

} // namespace

TEST(SiteInspector, ATypedNameGoesOutOnlyOnReturnAndOnlyWhenItPassesTheChecks)
{
    SiteInspector inspector;
    inspector.present(shopAmong({{.name = "blog.test", .path = "/b"}}));
    QSignalSpy committed(&inspector, &SiteInspector::committed);

    inspector.nameField()->selectAll();
    QTest::keyClicks(inspector.nameField(), "blog.test");
    EXPECT_EQ(committed.count(), 0) << "typing commits nothing";
    QTest::keyClick(inspector.nameField(), Qt::Key_Return);
    EXPECT_EQ(committed.count(), 0);
    EXPECT_EQ(inspector.problem(), "A site named blog.test already exists.");

    inspector.nameField()->selectAll();
    QTest::keyClicks(inspector.nameField(), "Store.test");
    QTest::keyClick(inspector.nameField(), Qt::Key_Return);
    ASSERT_EQ(committed.count(), 1);
    const auto original = committed[0][0].value<Domain>();
    const auto edited = committed[0][1].value<Domain>();
    EXPECT_EQ(original.name, "shop.test");
    EXPECT_EQ(edited.name, "store.test");
    EXPECT_EQ(edited.aliases, "www.shop.test");
    EXPECT_EQ(edited.id, original.id);
}

TEST(SiteInspector, HTTPSSavesOnEveryClickButNotWhenShown)
{
    SiteInspector inspector;
    QSignalSpy committed(&inspector, &SiteInspector::committed);
    inspector.present(shopAmong({}));
    EXPECT_EQ(committed.count(), 0);
    inspector.httpsSwitch()->click();
    inspector.httpsSwitch()->click();
    ASSERT_EQ(committed.count(), 2);
    EXPECT_FALSE(committed[0][1].value<Domain>().sslEnabled);
}
