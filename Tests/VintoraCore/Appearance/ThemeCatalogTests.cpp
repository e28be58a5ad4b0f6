#include "VintoraCore/Appearance/ThemeCatalog.h"

#include "Kit/Printing.h"
#include "VintoraCore/Appearance/ContrastCheck.h"

#include <gmock/gmock.h>

TEST(ThemeCatalog, OffersSixThemesInOrderAndNoneTakesTheSystemChoice)
{
    QStringList ids;
    QList<bool> dark;
    for (const ThemeSpec& theme : ThemeCatalog::builtIn()) {
        ids << theme.id;
        dark << theme.isDark;
    }
    EXPECT_EQ(ids, QStringList({"light", "dark", "midnight", "nord", "dracula", "solarized"}));
    EXPECT_EQ(dark, QList<bool>({false, true, true, true, true, true}));
    EXPECT_FALSE(ids.contains(ThemeCatalog::systemID.toString()));
    EXPECT_EQ(ThemeCatalog::builtIn()[3].name, "Nord");
}

TEST(ThemeCatalog, EveryThemeGivesEveryTokenAColourThatParses)
{
    for (const ThemeSpec& theme : ThemeCatalog::builtIn()) {
        SCOPED_TRACE(theme.id.toStdString());
        EXPECT_EQ(theme.tokens.size(), qsizetype(allThemeTokens.size()));
        for (const ThemeToken token : allThemeTokens) {
            SCOPED_TRACE(nameOf(token).toString().toStdString());
            ASSERT_TRUE(theme.tokens.contains(token));
            EXPECT_TRUE(ContrastCheck::parse(theme.tokens[token]));
        }
        EXPECT_LT(ContrastCheck::parse(theme.tokens[ThemeToken::canvas])->g,
                  ContrastCheck::parse(theme.tokens[ThemeToken::bg])->g)
            << "the canvas is a shade darker than the background";
    }
    EXPECT_EQ(ThemeCatalog::builtIn()[2].tokens[ThemeToken::accent], "#FF9A3C");
}

TEST(ThemeToken, IsMadeOnlyFromItsExactName)
{
    ASSERT_EQ(allThemeTokens.size(), 18u);
    for (const ThemeToken token : allThemeTokens)
        EXPECT_EQ(themeToken(nameOf(token)), token);
    EXPECT_EQ(nameOf(ThemeToken::rowSelectedText), u"rowSelectedText");
    EXPECT_EQ(themeToken(u"bg"), ThemeToken::bg);
    EXPECT_EQ(themeToken(u"BG"), std::nullopt);
    EXPECT_EQ(themeToken(u""), std::nullopt);
}

TEST(ContrastCheck, ParsesSixDigitsAndAnOptionalOpacity)
{
    EXPECT_EQ(ContrastCheck::parse(u"#FFFFFF"), (ThemeColour{1, 1, 1, 1}));
    EXPECT_EQ(ContrastCheck::parse(u"#000000@0.55"), (ThemeColour{0, 0, 0, 0.55}));
    EXPECT_EQ(ContrastCheck::parse(u"#ff0033@1"), (ThemeColour{1, 0, 0.2, 1}));
    EXPECT_EQ(ContrastCheck::parse(u"#+0FF00"), (ThemeColour{0, 1, 0, 1}));

    for (const char16_t* text :
         {u"FFFFFF", u"#FFF", u"#FFFFFFF", u"#GGGGGG", u"#0x1234", u"# 12345", u"#FFFFFF@1.5", u"#FFFFFF@-0.1",
          u"#FFFFFF@", u"#FFFFFF@ 0.5", u"#FFFFFF@nan", u"#FFFFFF@0.5@0.5", u"", u"#"}) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        EXPECT_EQ(ContrastCheck::parse(text), std::nullopt);
    }
}

TEST(ContrastCheck, RatesTheForegroundLaidOverTheBackground)
{
    struct Case {
        const char* name;
        QString foreground;
        QString background;
        double ratio;
    };
    for (const auto& [name, foreground, background, ratio] : {
             Case{"black on white", "#000000", "#FFFFFF", 21},
             Case{"white on black", "#FFFFFF", "#000000", 21},
             Case{"a colour on itself", "#1C2430", "#1C2430", 1},
             Case{"a transparent foreground", "#000000@0", "#FF9A3C", 1},
             Case{"the background's opacity is not used", "#000000", "#FFFFFF@0", 21},
             Case{"half-transparent black on white", "#000000@0.5", "#FFFFFF", 1.05 / (0.21404114048223255 + 0.05)},
             Case{"an unparsable foreground", "black", "#FFFFFF", 0},
             Case{"an unparsable background", "#000000", "#FFF", 0},
         }) {
        SCOPED_TRACE(name);
        EXPECT_NEAR(ContrastCheck::ratio(foreground, background), ratio, 1e-9);
    }
}
