#pragma once

#include <QString>
#include <QStringView>

#include <array>

// The arithmetic behind making all text bigger or smaller, like a zoom for type: eight fixed steps, and the point
// sizes and control sizes that follow from a step. Every function takes any scale: a value between the steps counts
// as the nearest step, one that is not finite as actual size.
class TextScale {
public:
    TextScale() = delete;

    // The key under which the chosen scale is kept in the user defaults.
    static constexpr QStringView defaultsKey = u"vn.textScale";

    static constexpr double actualSize = 1.0;
    static constexpr std::array steps{0.85, 0.92, 1.0, 1.08, 1.17, 1.25, 1.35, 1.5};
    static constexpr double smallest = steps.front();
    static constexpr double largest = steps.back();

    struct StyleSize {
        QStringView style;
        double points;
    };
    // The point size of each text style at actual size.
    static constexpr std::array<StyleSize, 11> baseSizes{{
        {u"largeTitle", 26},
        {u"title", 22},
        {u"title2", 17},
        {u"title3", 15},
        {u"headline", 13},
        {u"body", 13},
        {u"callout", 12},
        {u"subheadline", 11},
        {u"footnote", 10},
        {u"caption", 11},
        {u"caption2", 10},
    }};

    // The step nearest to `scale`; halfway between two steps, the smaller one.
    static double clamp(double scale);
    // The step after (before) the one nearest to `scale`, or the last (first) step when there is none.
    static double bigger(double than);
    static double smaller(double than);
    // The nearest step as a whole percentage, such as "108%".
    static QString percent(double scale);

    // The size of `style` at `scale`, to the nearest half point; a style not in `baseSizes` is 13 points at actual
    // size.
    static double pointSize(QStringView style, double scale);
    static double pointSize(double base, double scale);
    // How far a control grows with the text: the size index `base` (0 the smallest control size, 4 the largest)
    // stepped up once from 117% and twice from 135%, but never past 4.
    static int controlStep(int base, double scale);
};
