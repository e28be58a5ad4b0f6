#include "VintoraCore/Appearance/ThemeToken.h"

#include <algorithm>

namespace {

constexpr std::array<QStringView, allThemeTokens.size()> names{
    u"bg",           u"canvas",          u"textMuted",  u"sectionLabel", u"fieldBg",    u"fieldBorder",
    u"rowSelected",  u"rowSelectedText", u"accent",     u"chipBg",       u"chipText",   u"synTag",
    u"synDirective", u"synString",       u"synComment", u"statusOK",     u"statusWarn", u"statusError",
};

constexpr bool listedInOrder()
{
    for (size_t index = 0; index < allThemeTokens.size(); ++index) {
        if (size_t(allThemeTokens[index]) != index)
            return false;
    }
    return true;
}
static_assert(listedInOrder(), "allThemeTokens lists every token once, in declaration order, for the table of names");

} // namespace

QStringView nameOf(ThemeToken token)
{
    return names[size_t(token)];
}

std::optional<ThemeToken> themeToken(QStringView name)
{
    const auto* found = std::find(names.begin(), names.end(), name);
    if (found == names.end())
        return std::nullopt;
    return allThemeTokens[size_t(found - names.begin())];
}
