#include "VintoraCore/Appearance/TextScale.h"

#include <algorithm>
#include <cmath>

namespace {

// Two steps closer than this are the same step, whatever the rounding of the arithmetic that led to them.
constexpr double sameStep = 0.001;

} // namespace

double TextScale::clamp(double scale)
{
    if (!std::isfinite(scale))
        return actualSize;
    double best = smallest;
    for (const double step : steps) {
        if (std::abs(step - scale) < std::abs(best - scale))
            best = step;
    }
    return best;
}

double TextScale::bigger(double than)
{
    const double current = clamp(than);
    const auto* next = std::find_if(steps.begin(), steps.end(), [&](double step) { return step > current + sameStep; });
    return next == steps.end() ? largest : *next;
}

double TextScale::smaller(double than)
{
    const double current = clamp(than);
    const auto previous =
        std::find_if(steps.rbegin(), steps.rend(), [&](double step) { return step < current - sameStep; });
    return previous == steps.rend() ? smallest : *previous;
}

QString TextScale::percent(double scale)
{
    return QString::number(std::lround(clamp(scale) * 100)) + u'%';
}

double TextScale::pointSize(QStringView style, double scale)
{
    const auto* known =
        std::find_if(baseSizes.begin(), baseSizes.end(), [&](const StyleSize& size) { return size.style == style; });
    return pointSize(known == baseSizes.end() ? 13.0 : known->points, scale);
}

double TextScale::pointSize(double base, double scale)
{
    return double(std::lround(base * clamp(scale) * 2)) / 2;
}

int TextScale::controlStep(int base, double scale)
{
    const double step = clamp(scale);
    const int extra = step >= 1.35 ? 2 : step >= 1.17 ? 1 : 0;
    return std::min(base + extra, 4);
}
