#include "VintoraCore/Appearance/ContrastCheck.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace {

int hexDigit(QChar digit)
{
    const char16_t code = digit.unicode();
    if (code >= u'0' && code <= u'9')
        return code - u'0';
    if (code >= u'a' && code <= u'f')
        return code - u'a' + 10;
    if (code >= u'A' && code <= u'F')
        return code - u'A' + 10;
    return -1;
}

// Six characters of hexadecimal digits as red, green and blue. A "+" may stand first, so "+FFFFF" reads as 0FFFFF;
// "0x" and spaces may not.
std::optional<unsigned> rgbValue(QStringView digits)
{
    if (digits.size() != 6)
        return std::nullopt;
    if (digits.startsWith(u'+'))
        digits = digits.sliced(1);
    unsigned value = 0;
    for (const QChar digit : digits) {
        const int nibble = hexDigit(digit);
        if (nibble < 0)
            return std::nullopt;
        value = value * 16 + unsigned(nibble);
    }
    return value;
}

std::optional<double> opacity(QStringView text)
{
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !(value >= 0 && value <= 1))
        return std::nullopt;
    return value;
}

// Relative luminance, with the sRGB channel curve of the accessibility guidelines.
double luminance(const ThemeColour& colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b);
}

ThemeColour laidOver(const ThemeColour& top, const ThemeColour& bottom)
{
    const auto mix = [&](double over, double under) { return under * (1 - top.a) + over * top.a; };
    return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), 1};
}

} // namespace

std::optional<ThemeColour> ContrastCheck::parse(QStringView text)
{
    const auto pieces = text.split(u'@');
    if (pieces.size() > 2 || !pieces.front().startsWith(u'#'))
        return std::nullopt;
    const auto rgb = rgbValue(pieces.front().sliced(1));
    const auto alpha = pieces.size() == 2 ? opacity(pieces.back()) : 1.0;
    if (!rgb || !alpha)
        return std::nullopt;
    const auto channel = [&](int shift) { return double((*rgb >> shift) & 0xFF) / 255; };
    return ThemeColour{channel(16), channel(8), channel(0), *alpha};
}

double ContrastCheck::ratio(QStringView foreground, QStringView background)
{
    const auto under = parse(background);
    const auto over = parse(foreground);
    if (!under || !over)
        return 0;
    const double top = luminance(laidOver(*over, *under));
    const double bottom = luminance(*under);
    return (std::max(top, bottom) + 0.05) / (std::min(top, bottom) + 0.05);
}
