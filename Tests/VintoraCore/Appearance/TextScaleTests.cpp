#include "VintoraCore/Appearance/TextScale.h"

#include "Kit/Printing.h"

#include <gmock/gmock.h>

#include <limits>

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

} // namespace

TEST(TextScale, SnapsToTheNearestStepAndTheSmallerOneWhenHalfway)
{
    struct Case {
        double scale;
        double step;
    };
    for (const auto& [scale, step] : {
             Case{1.0, 1.0},
             Case{1.1, 1.08},
             Case{1.3, 1.25},
             Case{1.31, 1.35},
             Case{0.0, 0.85},
             Case{-4.0, 0.85},
             Case{9.0, 1.5},
             Case{notANumber, 1.0},
             Case{infinity, 1.0},
             Case{-infinity, 1.0},
         }) {
        SCOPED_TRACE(scale);
        EXPECT_EQ(TextScale::clamp(scale), step);
    }
}

TEST(TextScale, StepsUpAndDownFromTheNearestStepAndStopsAtTheEnds)
{
    struct Case {
        double scale;
        double bigger;
        double smaller;
    };
    for (const auto& [scale, bigger, smaller] : {
             Case{1.0, 1.08, 0.92},
             Case{1.1, 1.17, 1.0},
             Case{1.5, 1.5, 1.35},
             Case{0.85, 0.92, 0.85},
             Case{7.0, 1.5, 1.35},
             Case{notANumber, 1.08, 0.92},
         }) {
        SCOPED_TRACE(scale);
        EXPECT_EQ(TextScale::bigger(scale), bigger);
        EXPECT_EQ(TextScale::smaller(scale), smaller);
    }
}

TEST(TextScale, EveryStepHasItsPercentageAndBodySize)
{
    QStringList labels;
    QList<double> bodySizes;
    for (const double step : TextScale::steps) {
        labels << TextScale::percent(step);
        bodySizes << TextScale::pointSize(u"body", step);
    }
    EXPECT_EQ(labels, QStringList({"85%", "92%", "100%", "108%", "117%", "125%", "135%", "150%"}));
    EXPECT_EQ(bodySizes, QList<double>({11, 12, 13, 14, 15, 16.5, 17.5, 19.5})) << "16.5 at 125%: halves go up";
    EXPECT_EQ(TextScale::percent(2.0), "150%");
    EXPECT_EQ(TextScale::percent(notANumber), "100%");
}

TEST(TextScale, PointSizesFollowTheStyleTableToTheNearestHalfPoint)
{
    EXPECT_EQ(TextScale::pointSize(u"largeTitle", 1.17), 30.5);
    EXPECT_EQ(TextScale::pointSize(u"caption", 1.0), 11);
    EXPECT_EQ(TextScale::pointSize(u"footnote", 1.5), 15);
    EXPECT_EQ(TextScale::pointSize(u"no such style", 1.0), 13);
    EXPECT_EQ(TextScale::pointSize(u"Body", 1.0), 13) << "style names are matched exactly";
    EXPECT_EQ(TextScale::pointSize(10.0, 1.3), 12.5) << "1.3 counts as 1.25";
    EXPECT_EQ(TextScale::pointSize(10.0, infinity), 10);
}

TEST(TextScale, ControlsGrowOneSizeFrom117PercentAndTwoFrom135UpToTheLargest)
{
    struct Case {
        int base;
        double scale;
        int step;
    };
    for (const auto& [base, scale, step] : {
             Case{1, 1.08, 1},
             Case{1, 1.17, 2},
             Case{2, 1.25, 3},
             Case{2, 1.35, 4},
             Case{3, 1.5, 4},
             Case{4, 1.17, 4},
             Case{0, 1.16, 1},
             Case{2, notANumber, 2},
         }) {
        SCOPED_TRACE(testing::Message() << base << " at " << scale);
        EXPECT_EQ(TextScale::controlStep(base, scale), step);
    }
}
