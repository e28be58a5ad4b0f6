#include "VintoraCore/Appearance/ThemeCatalog.h"

namespace {

struct Theme {
    QStringView id;
    QStringView name;
    bool isDark;
};

constexpr std::array<Theme, 6> themes{{
    {u"light", u"Light", false},
    {u"dark", u"Dark", true},
    {u"midnight", u"Midnight", true},
    {u"nord", u"Nord", true},
    {u"dracula", u"Dracula", true},
    {u"solarized", u"Solarized", true},
}};

struct Row {
    ThemeToken token;
    std::array<QStringView, themes.size()> colours; // in the order of `themes`
};

using enum ThemeToken;

// clang-format off
constexpr std::array<Row, allThemeTokens.size()> rows{{
    //                    light             dark              midnight          nord              dracula           solarized
    {bg,              {u"#FFFFFF",       u"#1D1D1F",       u"#1C2430",       u"#2E3440",       u"#282A36",       u"#002B36"}},
    {canvas,          {u"#EAEAEC",       u"#0E0E10",       u"#0F1620",       u"#232831",       u"#15161E",       u"#001F27"}},
    {textMuted,       {u"#000000@0.55",  u"#FFFFFF@0.58",  u"#DDE4EE@0.58",  u"#D8DEE9@0.62",  u"#F8F8F2@0.58",  u"#EEE8D5@0.62"}},
    {sectionLabel,    {u"#000000@0.58",  u"#FFFFFF@0.58",  u"#DDE4EE@0.58",  u"#D8DEE9@0.64",  u"#F8F8F2@0.58",  u"#EEE8D5@0.58"}},
    {fieldBg,         {u"#FFFFFF",       u"#FFFFFF@0.06",  u"#FFFFFF@0.045", u"#FFFFFF@0.04",  u"#FFFFFF@0.045", u"#FFFFFF@0.04"}},
    {fieldBorder,     {u"#000000@0.12",  u"#FFFFFF@0.10",  u"#FFFFFF@0.09",  u"#FFFFFF@0.09",  u"#FFFFFF@0.09",  u"#FFFFFF@0.08"}},
    {rowSelected,     {u"#0068D9",       u"#0A6FDB",       u"#FF9A3C",       u"#88C0D0",       u"#BD93F9",       u"#B58900"}},
    {rowSelectedText, {u"#FFFFFF",       u"#FFFFFF",       u"#1A1206",       u"#2E3440",       u"#1A1726",       u"#00212B"}},
    {accent,          {u"#007AFF",       u"#0A84FF",       u"#FF9A3C",       u"#88C0D0",       u"#FF79C6",       u"#E2693A"}},
    {chipBg,          {u"#000000@0.06",  u"#FFFFFF@0.10",  u"#FF9A3C@0.14",  u"#8FBCBB@0.18",  u"#BD93F9@0.18",  u"#B58900@0.20"}},
    {chipText,        {u"#1C1C1E",       u"#F2F2F4",       u"#FFC88A",       u"#A3BE8C",       u"#BD93F9",       u"#EEE8D5"}},
    {synTag,          {u"#C2410C",       u"#FF9F0A",       u"#FF9A3C",       u"#D08770",       u"#FF79C6",       u"#E2693A"}},
    {synDirective,    {u"#0F766E",       u"#40C8E0",       u"#6CC4D8",       u"#88C0D0",       u"#8BE9FD",       u"#2AA198"}},
    {synString,       {u"#15803D",       u"#30D158",       u"#8FD694",       u"#A3BE8C",       u"#50FA7B",       u"#9DB400"}},
    {synComment,      {u"#586070",       u"#8E8E93",       u"#8794A8",       u"#8793AB",       u"#7B88B8",       u"#839496"}},
    {statusOK,        {u"#15803D",       u"#30D158",       u"#7BD88F",       u"#A3BE8C",       u"#50FA7B",       u"#9DB400"}},
    {statusWarn,      {u"#B45309",       u"#FF9F0A",       u"#FFC24B",       u"#EBCB8B",       u"#FFB86C",       u"#D9A400"}},
    {statusError,     {u"#C62828",       u"#FF453A",       u"#FF6B6B",       u"#D4707A",       u"#FF5555",       u"#EF5F58"}},
}};
// clang-format on

constexpr bool everyTokenInOrder()
{
    for (size_t index = 0; index < rows.size(); ++index) {
        if (rows[index].token != allThemeTokens[index])
            return false;
    }
    return true;
}
static_assert(everyTokenInOrder(), "every theme gives every token a colour");

QList<ThemeSpec> makeBuiltIn()
{
    QList<ThemeSpec> built;
    for (size_t column = 0; column < themes.size(); ++column) {
        const Theme& theme = themes[column];
        ThemeSpec made{.id = theme.id.toString(), .name = theme.name.toString(), .isDark = theme.isDark, .tokens = {}};
        for (const Row& row : rows)
            made.tokens.insert(row.token, row.colours[column].toString());
        built.append(std::move(made));
    }
    return built;
}

} // namespace

const QList<ThemeSpec>& ThemeCatalog::builtIn()
{
    static const QList<ThemeSpec> catalogue = makeBuiltIn();
    return catalogue;
}
