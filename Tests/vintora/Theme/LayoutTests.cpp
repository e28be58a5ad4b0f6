/*
 * Checks how lengths written for actual size become minimum and maximum sizes in pixels at a given
 * text scale. The pure functions come first, with the scale passed in; then the same rules are
 * checked on live widgets and layouts, which take the scale from the shared TextScaleStore and
 * must follow it when it changes.
 */
#include "vintora/Theme/Layout.h"

#include "vintora/Theme/Look.h"
#include "vintora/Theme/TextScaleStore.h"

#include <QHBoxLayout>

#include <gmock/gmock.h>

#include <limits>

namespace {

// Qt's own default for a widget's maximum size, which amounts to no limit.
constexpr int unbounded = QWIDGETSIZE_MAX;
constexpr double infinity = std::numeric_limits<double>::infinity();

SizeLimits limits(QSize minimum, QSize maximum)
{
    return {minimum, maximum};
}

class AtScale : public testing::Test {
protected:
    // The store is shared by the whole process, so a scale left at 1.5 would leak into tests that
    // run later.
    void TearDown() override { TextScaleStore::shared().setScale(1.0); }
};

} // namespace

TEST(Layout, FramesScaleWhatTheyShould)
{
    struct Case {
        const char* name;
        SizeLimits got;
        SizeLimits expected;
    };
    // A fixed length becomes both minimum and maximum; a missing one becomes 0 and unbounded.
    // Worked through: 320 x 1.25 = 400, and 8 x 1.35 = 10.8, which rounds to 11.
    for (const auto& [name, got, expected] : {
             Case{"actual size is the length as written", remFrameLimits(FixedFrame{100, 20}, 1.0),
                  limits({100, 20}, {100, 20})},
             Case{"vnFrame scales the width only", vnFrameLimits({100, 20}, 1.5), limits({150, 20}, {150, 20})},
             Case{"remFrame scales both", remFrameLimits(FixedFrame{100, 20}, 1.5), limits({150, 30}, {150, 30})},
             Case{"an absent length stays unbounded", vnFrameLimits({.width = 320}, 1.25),
                  limits({400, 0}, {400, unbounded})},
             Case{"an infinite maximum stays unbounded",
                  remFrameLimits(FlexibleFrame{.minWidth = 200, .maxWidth = infinity}, 1.5),
                  limits({300, 0}, {unbounded, unbounded})},
             Case{"a flexible frame never bounds the height",
                  remFrameLimits(FlexibleFrame{.minWidth = 200, .maxWidth = 400, .minHeight = 100}, 1.5),
                  limits({300, 150}, {600, unbounded})},
             Case{"lengths round to whole pixels", remFrameLimits(FixedFrame{.width = 8}, 1.35),
                  limits({11, 0}, {11, unbounded})},
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(got, expected);
    }
}

TEST(Layout, AFrameThatMustStayOnTheScreenShrinksToIt)
{
    // 700 x 1.5 = 1050 fits into 1280, but 900 x 1.5 = 1350 is cut to 800. The minimum is cut too,
    // or it would exceed the maximum.
    EXPECT_EQ(withinRoom(remFrameLimits(FixedFrame{700, 900}, 1.5), {1280, 800}), limits({1050, 800}, {1050, 800}));
    EXPECT_EQ(withinRoom(limits({10, 10}, {unbounded, unbounded}), {1280, 800}), limits({10, 10}, {1280, 800}));
}

TEST_F(AtScale, HelpersFollowTheTextScaleLive)
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    remPadding(layout, 8, Qt::LeftEdge | Qt::RightEdge);
    remSpacing(layout, 6);
    QWidget fixed;
    vnFrame(&fixed, {.width = 100, .height = 20});
    EXPECT_EQ(layout->contentsMargins().left(), 8);
    EXPECT_EQ(layout->spacing(), 6);

    // The helpers are not called again; what they set up must adjust itself. 8 becomes 10.8 and so
    // 11, 6 becomes 8.1 and so 8, and vnFrame leaves the height at 20.
    TextScaleStore::shared().setScale(1.35);
    EXPECT_EQ(layout->contentsMargins().left(), 11);
    EXPECT_EQ(layout->contentsMargins().right(), 11);
    EXPECT_EQ(layout->spacing(), 8);
    EXPECT_EQ(fixed.minimumSize(), QSize(135, 20));
    EXPECT_EQ(fixed.maximumSize(), QSize(135, 20));
}

TEST_F(AtScale, WhatIsToolbarSizedKeepsActualSizeWithEverythingInside)
{
    QWidget toolbarItem;
    QWidget inside(&toolbarItem);
    QWidget content;
    toolbarSized(&toolbarItem);
    const double before = toolbarItem.font().pointSizeF();
    TextScaleStore::shared().setScale(1.5);
    // Just the parent was marked, so the exemption has to reach its children, while the unrelated
    // widget scales.
    EXPECT_EQ(Look::shared().scale(&inside), 1.0);
    EXPECT_EQ(Look::shared().scale(&content), 1.5);
    EXPECT_EQ(toolbarItem.font().pointSizeF(), before);
}
