#pragma once

#include <QStringView>

#include <array>
#include <optional>

// The named colours of a theme. Each is stored and looked up by its name, which is spelled as the enumerator.
enum class ThemeToken {
    bg,              // the main background
    canvas,          // the backdrop behind `bg` surfaces, a shade darker
    textMuted,       // secondary text
    sectionLabel,    // section heading labels
    fieldBg,         // the fill of text fields
    fieldBorder,     // the border of text fields
    rowSelected,     // the fill of a selected list row
    rowSelectedText, // text on a selected list row
    accent,          // the one accent colour
    chipBg,          // the fill of small chips and badges
    chipText,        // text on chips and badges
    synTag,          // tags in highlighted configuration text
    synDirective,    // directives in highlighted configuration text
    synString,       // quoted strings in highlighted configuration text
    synComment,      // comments in highlighted configuration text
    statusOK,        // a good status, such as Apache running
    statusWarn,      // a warning status, such as another account's sites being live
    statusError,     // an error status, such as Apache stopped
};

inline constexpr std::array allThemeTokens{
    ThemeToken::bg,           ThemeToken::canvas,      ThemeToken::textMuted,   ThemeToken::sectionLabel,
    ThemeToken::fieldBg,      ThemeToken::fieldBorder, ThemeToken::rowSelected, ThemeToken::rowSelectedText,
    ThemeToken::accent,       ThemeToken::chipBg,      ThemeToken::chipText,    ThemeToken::synTag,
    ThemeToken::synDirective, ThemeToken::synString,   ThemeToken::synComment,  ThemeToken::statusOK,
    ThemeToken::statusWarn,   ThemeToken::statusError,
};

QStringView nameOf(ThemeToken token);
// The token spelled exactly `name`, letter case included; nothing for any other text.
std::optional<ThemeToken> themeToken(QStringView name);
