/*
 * Turns a text's look and the text scale into a Qt font, and grows controls and lengths by the
 * same scale. scaledFont takes its size from pointSize, which goes through scaleName unless an
 * explicit size is set. The enum values serve as array indexes, so the order of TextStyle and
 * ControlSize must match the tables here.
 */
#include "vintora/Theme/Typography.h"

#include "VintoraCore/Appearance/TextScale.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <cmath>

QStringView scaleName(TextStyle style)
{
    static constexpr std::array<QStringView, 11> names{u"largeTitle", u"title",   u"title2",  u"title3",
                                                       u"headline",   u"body",    u"callout", u"subheadline",
                                                       u"footnote",   u"caption", u"caption2"};
    return names[static_cast<size_t>(style)];
}

double pointSize(const TextLook& text, double scale)
{
    return text.size ? TextScale::pointSize(*text.size, scale) : TextScale::pointSize(scaleName(text.style), scale);
}

QFont scaledFont(const TextLook& text, double scale)
{
    QFont font = text.monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    if (!text.monospaced)
        font.setFamilies({QStringLiteral("Inter"), font.defaultFamily()});
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 72.0;
    // Qt turns points into pixels by the screen's DPI, so this cancels it: 12 points at 96 DPI
    // become 9, which Qt draws as 12 pixels.
    font.setPointSizeF(pointSize(text, scale) * 72.0 / dpi);
    font.setWeight(text.weight.value_or(text.style == TextStyle::headline ? QFont::Bold : QFont::Normal));
    return font;
}

ControlSize scaledControlSize(ControlSize base, double scale)
{
    return static_cast<ControlSize>(TextScale::controlStep(static_cast<int>(base), scale));
}

int controlHeight(ControlSize size)
{
    static constexpr std::array heights{16, 20, 24, 30, 36};
    return heights[static_cast<size_t>(size)];
}

int controlPadding(ControlSize size)
{
    static constexpr std::array paddings{5, 7, 10, 12, 14};
    return paddings[static_cast<size_t>(size)];
}

int rem(double length, double scale)
{
    // A scale that is infinite or not a number counts as 1. Halves round away from zero: 10 at
    // 1.25 is 12.5, so 13.
    return static_cast<int>(std::lround(length * (std::isfinite(scale) ? scale : 1.0)));
}
