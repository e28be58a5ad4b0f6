#include "vintora/Settings/AppearanceTab.h"

#include "VintoraCore/Appearance/TextScale.h"
#include "vintora/Theme/TextScaleStore.h"
#include "vintora/Theme/ThemeStore.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gmock/gmock.h>

namespace {

class Tab : public testing::Test {
protected:
    void TearDown() override
    {
        TextScaleStore::shared().setScale(1.0);
        ThemeStore::shared().setSelectedID("system");
    }

    ThemeRow* row(const QString& id)
    {
        for (ThemeRow* r : tab.findChildren<ThemeRow*>()) {
            if (r->id() == id)
                return r;
        }
        return nullptr;
    }

    AppearanceTab tab{ThemeStore::shared(), TextScaleStore::shared()};
};

} // namespace

TEST(TextScaleIndex, ReadsExactStepsOnlyAndRoundsHalvesAway)
{
    EXPECT_EQ(textScaleIndex(1.0), 2);
    EXPECT_EQ(textScaleIndex(1.17), 4);
    EXPECT_EQ(textScaleIndex(1.1), 2);
    EXPECT_EQ(textScaleAt(6.5), 1.5);
    EXPECT_EQ(textScaleAt(0.4), 0.85);
    EXPECT_EQ(textScaleAt(42), 1.5);
}

TEST_F(Tab, TheSliderWritesTheStoreAndFollowsIt)
{
    TextScaleStore::shared().setScale(1.0);
    EXPECT_EQ(tab.slider()->value(), 2);
    EXPECT_EQ(tab.percentLabel()->text(), "100%");
    EXPECT_FALSE(tab.resetButton()->isEnabled());

    tab.slider()->setValue(tab.slider()->maximum());
    EXPECT_EQ(TextScaleStore::shared().scale(), 1.5);
    EXPECT_EQ(tab.percentLabel()->text(), "150%");
    tab.slider()->setValue(0);
    EXPECT_EQ(TextScaleStore::shared().scale(), 0.85);
    EXPECT_EQ(tab.slider()->accessibleDescription(), "85%");

    // As the View menu's Bigger does while the tab is open.
    TextScaleStore::shared().setScale(TextScale::bigger(0.85));
    EXPECT_EQ(tab.slider()->value(), 1);
    EXPECT_TRUE(tab.resetButton()->isEnabled());
    tab.resetButton()->click();
    EXPECT_EQ(TextScaleStore::shared().scale(), 1.0);
}

TEST_F(Tab, AClickAnywhereOnARowChoosesItsTheme)
{
    tab.resize(600, 700);
    tab.show();
    ThemeStore::shared().setSelectedID("system");
    ASSERT_TRUE(row("system") && row("dark"));
    EXPECT_TRUE(row("system")->isChecked());
    EXPECT_FALSE(row("dark")->isChecked());

    ThemeRow* dark = row("dark");
    QTest::mouseClick(dark, Qt::LeftButton, {}, dark->rect().center());
    EXPECT_EQ(ThemeStore::shared().selectedID(), "dark");
    EXPECT_TRUE(dark->isChecked());
    EXPECT_FALSE(row("system")->isChecked());
}

TEST_F(Tab, TheSwatchKeepsItsSizeWhileTheTextGrows)
{
    const auto swatches = [this] {
        int fixed = 0;
        for (QWidget* w : row("light")->findChildren<QWidget*>())
            fixed += w->minimumSize() == QSize(28, 18) && w->maximumSize() == QSize(28, 18);
        return fixed;
    };
    ASSERT_EQ(swatches(), 1);
    const double before = tab.percentLabel()->font().pointSizeF();
    TextScaleStore::shared().setScale(1.5);
    EXPECT_EQ(swatches(), 1);
    EXPECT_GT(tab.percentLabel()->font().pointSizeF(), before);
}
