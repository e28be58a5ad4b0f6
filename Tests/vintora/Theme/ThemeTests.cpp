/*
 * Covers the look of the app from stored choice to drawn pixel: colour tokens, the theme and text
 * scale stores, font and control sizes, and icons. The stores read and write a QSettings file in a
 * temporary folder, so the tests never touch the user's own settings, and the theme store asks a
 * function whether the system is dark. Icons are checked by rendering them and searching the image
 * for the tint. The last test joins the parts: a write to the settings file reaches the store
 * through a DefaultsWatcher.
 */
#include "vintora/Theme/Theme.h"

#include "Kit/EventLoop.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Appearance/ThemeCatalog.h"
#include "vintora/Theme/DefaultsWatcher.h"
#include "vintora/Theme/Icons.h"
#include "vintora/Theme/TextScaleStore.h"
#include "vintora/Theme/ThemeStore.h"
#include "vintora/Theme/Typography.h"

#include <QPainter>
#include <QSettings>

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace {

// Red, green and blue run from 0 to 255, alpha from 0 to 1.
struct Channels {
    int r, g, b;
    double a;
};

void expectColour(const QColor& colour, Channels expected)
{
    EXPECT_EQ(colour.red(), expected.r);
    EXPECT_EQ(colour.green(), expected.g);
    EXPECT_EQ(colour.blue(), expected.b);
    // QColor does not keep alpha as a double, so 0.5 may come back slightly off.
    EXPECT_NEAR(colour.alphaF(), expected.a, 0.01);
}

} // namespace

TEST(ThemeToken, ReadsEveryFormTheCatalogMightHold)
{
    struct Case {
        const char* token;
        Channels colour;
    };
    // 1E, 88 and E5 are 30, 136 and 229 in hexadecimal. An opacity that is empty, not a number or
    // given twice counts as 1.0, and digits that cannot be read give black. #F0A is read as 00 0F
    // 0A, hence 0, 15, 10; of eight digits the last six make the colour.
    for (const auto& [token, colour] : {
             Case{"#1E88E5", {30, 136, 229, 1.0}},
             Case{"#1E88E5@0.5", {30, 136, 229, 0.5}},
             Case{"  #1E88E5\t", {30, 136, 229, 1.0}},
             Case{"1E88E5", {30, 136, 229, 1.0}},
             Case{"#1E88E5@", {30, 136, 229, 1.0}},
             Case{"#1E88E5@x", {30, 136, 229, 1.0}},
             Case{"#1E88E5@0.5@0.2", {30, 136, 229, 1.0}},
             Case{"#ZZZZZZ", {0, 0, 0, 1.0}},
             // The short form is a number, not three doubled digits.
             Case{"#F0A", {0, 15, 10, 1.0}},
             Case{"#FF1E88E5", {30, 136, 229, 1.0}},
         }) {
        SCOPED_TRACE(token);
        expectColour(Theme::tokenColour(QString::fromUtf8(token)), colour);
    }
}

TEST(ThemeToken, AMissingRoleIsMagenta)
{
    // Taken as a copy, so that removing the role does not alter the catalogue for other tests.
    ThemeSpec entry = ThemeCatalog::builtIn().at(0);
    entry.tokens.remove(ThemeToken::statusWarn);
    expectColour(Theme::fromCatalog(entry).statusWarn(), {255, 0, 255, 1.0});
}

TEST(Theme, BuiltInsFollowTheCatalogWithLightAndDarkFirst)
{
    ASSERT_EQ(Theme::builtIns().size(), ThemeCatalog::builtIn().size());
    EXPECT_EQ(Theme::light().id, "light");
    EXPECT_EQ(Theme::dark().id, "dark");
    EXPECT_TRUE(Theme::dark().isDark);
}

// A fresh set of stored defaults for each test. The folder must be declared before the settings,
// whose file path is built from it; being destroyed in reverse order, the settings are also gone
// before the folder is.
class Stores : public testing::Test {
protected:
    TemporaryFolder folder;
    QSettings defaults{folder.path() + "/defaults.ini", QSettings::IniFormat};
    bool systemDark = false;
};

TEST_F(Stores, FirstLaunchFollowsTheSystemAndWritesNothing)
{
    systemDark = true;
    const ThemeStore store(defaults, [this] { return systemDark; });
    EXPECT_EQ(store.selectedID(), "system");
    EXPECT_EQ(store.resolved().id, "dark");
    EXPECT_FALSE(store.selected());
    // Following the system is a fallback here, not a choice, so it must not be stored as one.
    EXPECT_FALSE(defaults.contains("vn.theme"));
}

TEST_F(Stores, AnUnknownStoredThemeFallsBackToTheSystemAndKeepsTheStoredValue)
{
    defaults.setValue("vn.theme", "removed-theme");
    const ThemeStore store(defaults, [this] { return systemDark; });
    EXPECT_EQ(store.selectedID(), "system");
    // The fallback lives in memory alone: overwriting the stored value would lose the user's
    // choice for a catalogue that knows this theme.
    EXPECT_EQ(defaults.value("vn.theme").toString(), "removed-theme");
}

TEST_F(Stores, AChosenThemeWinsOverTheSystemAndIsStored)
{
    ThemeStore store(defaults, [this] { return systemDark; });
    int changes = 0;
    QObject::connect(&store, &ThemeStore::changed, [&] { ++changes; });
    store.setSelectedID("light");
    systemDark = true;
    // Flipping the flag tells the store nothing; this call is the notification. The theme stays
    // light because it was chosen by hand.
    store.systemAppearanceChanged();
    EXPECT_EQ(store.resolved().id, "light");
    EXPECT_EQ(defaults.value("vn.theme").toString(), "light");

    store.setSelectedID("system");
    EXPECT_EQ(store.resolved().id, "dark");
    // One signal for each of the three calls, including the system change that left the resolved
    // theme as it was.
    EXPECT_EQ(changes, 3);
}

TEST_F(Stores, TextScaleSnapsEveryValueToAStepAndStoresIt)
{
    TextScaleStore store(defaults);
    EXPECT_EQ(store.scale(), 1.0);
    EXPECT_FALSE(defaults.contains("vn.textScale"));

    struct Case {
        double assigned, kept;
    };
    // 1.2 is 0.03 from 1.17 and 0.05 from 1.25, so it goes to 1.17. Finite values beyond either
    // end stop at the last step there, while infinity and NaN have no nearest step and go to 1.0.
    for (const auto& [assigned, kept] : {Case{1.2, 1.17}, Case{3.0, 1.5}, Case{0.5, 0.85},
                                         Case{std::numeric_limits<double>::infinity(), 1.0}, Case{std::nan(""), 1.0}}) {
        SCOPED_TRACE(assigned);
        store.setScale(assigned);
        EXPECT_EQ(store.scale(), kept);
        // Stored as text by QSettings: the value must come back as the number.
        EXPECT_EQ(QSettings(defaults.fileName(), QSettings::IniFormat).value("vn.textScale").toDouble(), kept);
    }
}

TEST_F(Stores, TextScaleStartsAtTheNearestStepOfWhatIsStored)
{
    for (const auto& [stored, start] :
         {std::pair{QVariant("0.5"), 0.85}, {QVariant("nonsense"), 1.0}, {QVariant(1.35), 1.35}}) {
        defaults.setValue("vn.textScale", stored);
        // A new store is built for each value, because this is about what the constructor makes of
        // the setting. Text that is not a number starts at 1.0.
        EXPECT_EQ(TextScaleStore(defaults).scale(), start);
    }
}

// Sizes are rounded to half points: body at 1.25 is 13 x 1.25 = 16.25 and gives 16.5, and the
// large title at 1.17 is 26 x 1.17 = 30.42 and gives 30.5.
TEST(Typography, PointSizesFollowTheSteps)
{
    const std::array steps{0.85, 0.92, 1.0, 1.08, 1.17, 1.25, 1.35, 1.5};
    const std::array body{11.0, 12.0, 13.0, 14.0, 15.0, 16.5, 17.5, 19.5};
    const std::array largeTitle{22.0, 24.0, 26.0, 28.0, 30.5, 32.5, 35.0, 39.0};
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(pointSize({.style = TextStyle::body}, steps[i]), body[i]);
        EXPECT_EQ(pointSize({.style = TextStyle::largeTitle}, steps[i]), largeTitle[i]);
    }
    EXPECT_EQ(pointSize({.size = 13.0}, 1.25), 16.5);
    // The scale is snapped to a step before it is multiplied: 1.2 becomes 1.17 and 13 x 1.17 =
    // 15.21 gives 15.0. Unsnapped, 15.6 would have given 15.5.
    EXPECT_EQ(pointSize({.style = TextStyle::body}, 1.2), 15.0);
}

TEST(Typography, HeadlinesAreBoldUnlessAWeightIsGiven)
{
    EXPECT_EQ(scaledFont({.style = TextStyle::headline}, 1.0).weight(), QFont::Bold);
    EXPECT_EQ(scaledFont({.style = TextStyle::subheadline}, 1.0).weight(), QFont::Normal);
    EXPECT_EQ(scaledFont({.style = TextStyle::headline, .weight = QFont::Normal}, 1.0).weight(), QFont::Normal);
}

TEST(Typography, ControlsGrowWithTheTextButNotPastTheLargest)
{
    // 1.08 is too little to change the size, 1.17 moves it up by one and 1.5 by two. Large at 1.5
    // would pass the end and stops at extraLarge.
    EXPECT_EQ(scaledControlSize(ControlSize::regular, 1.08), ControlSize::regular);
    EXPECT_EQ(scaledControlSize(ControlSize::regular, 1.17), ControlSize::large);
    EXPECT_EQ(scaledControlSize(ControlSize::regular, 1.5), ControlSize::extraLarge);
    EXPECT_EQ(scaledControlSize(ControlSize::large, 1.5), ControlSize::extraLarge);
    EXPECT_EQ(scaledControlSize(ControlSize::mini, 1.17), ControlSize::small);
    EXPECT_EQ(rem(8, 1.35), 11);
}

TEST(Icons, EveryNamedSymbolIsDrawn)
{
    for (const char* name : {"archivebox",
                             "arrow.clockwise",
                             "arrow.triangle.2.circlepath",
                             "bolt.horizontal",
                             "checkmark.shield",
                             "chevron.right",
                             "circle",
                             "cylinder.split.1x2",
                             "ellipsis.circle",
                             "envelope",
                             "envelope.fill",
                             "exclamationmark.triangle.fill",
                             "externaldrive",
                             "externaldrive.badge.xmark",
                             "externaldrive.fill",
                             "internaldrive",
                             "largecircle.fill.circle",
                             "lock.fill",
                             "plus",
                             "server.rack",
                             "sidebar.left",
                             "square.and.arrow.down",
                             "square.and.arrow.down.on.square",
                             "square.and.arrow.up",
                             "textformat.size.larger",
                             "textformat.size.smaller",
                             "wand.and.stars"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Icons::exists(QString::fromLatin1(name)));
        const QImage image = Icons::pixmap(QString::fromLatin1(name), Qt::red, 24).toImage();
        bool tinted = false;
        // One strong, nearly opaque pixel is enough to tell a drawn symbol from a blank image; the
        // limits of 200 leave aside the faint pixels of smoothed edges.
        for (int y = 0; y < image.height() && !tinted; ++y)
            for (int x = 0; x < image.width() && !tinted; ++x)
                tinted = image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).alpha() > 200;
        EXPECT_TRUE(tinted);
    }
}

namespace {

// Whether `image` has a pixel of about `colour`, mostly opaque.
bool holdsColour(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A leeway of 30 per channel allows for smoothing, yet cannot mix up red and blue,
            // which lie 255 apart in two channels.
            if (pixel.alpha() > 200 && std::abs(pixel.red() - colour.red()) < 30
                && std::abs(pixel.green() - colour.green()) < 30 && std::abs(pixel.blue() - colour.blue()) < 30)
                return true;
        }
    return false;
}

} // namespace

TEST(Icons, AnIconIsDrawnInTheTintOfItsLookAtTheSizeAndDensityItIsShownAt)
{
    const QIcon icon = Icons::icon(u"envelope", Qt::red, Qt::blue);
    ASSERT_FALSE(icon.isNull());
    for (const qreal ratio : {1.0, 2.0})
        for (const int side : {16, 18, 32}) {
            SCOPED_TRACE(testing::Message() << side << " at " << ratio);
            // The first colour given to the icon serves normal and active, the second disabled.
            // The other one must be absent, which rules out an icon drawn in both.
            for (const auto& [mode, tint, other] :
                 {std::tuple{QIcon::Normal, Qt::red, Qt::blue}, std::tuple{QIcon::Active, Qt::red, Qt::blue},
                  std::tuple{QIcon::Disabled, Qt::blue, Qt::red}}) {
                const QPixmap drawn = icon.pixmap(QSize(side, side), ratio, mode);
                // The size is in device pixels: side 18 at ratio 2 gives an image of 36 by 36.
                EXPECT_EQ(drawn.size(), QSize(side, side) * ratio);
                EXPECT_EQ(drawn.devicePixelRatio(), ratio);
                EXPECT_TRUE(holdsColour(drawn.toImage(), tint));
                EXPECT_FALSE(holdsColour(drawn.toImage(), other));
            }
        }
    EXPECT_TRUE(Icons::icon(u"no.such.symbol", Qt::red, Qt::blue).isNull());

    // Painted into a canvas of twice the density, as a badge draws it, at the canvas's density.
    QPixmap canvas(QSize(20, 20) * 2);
    // From here on the painter works in logical units, so the 40 by 40 pixels are addressed as 20
    // by 20 and the icon's rectangle lies inside them.
    canvas.setDevicePixelRatio(2);
    // A new QPixmap has undefined content; without this, stray pixels could pass for the tint.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    icon.paint(&painter, QRect(2, 2, 16, 16));
    painter.end();
    EXPECT_TRUE(holdsColour(canvas.toImage(), Qt::red));
}

TEST_F(Stores, FollowingTheSystemSwitchesPalettesWhenAnotherProgramWritesTheAppearance)
{
    defaults.setValue("vn.theme", "system");
    // Writes the file to disk before the watcher is set up on it.
    defaults.sync();
    ThemeStore store(defaults, [this] { return ThemeStore::readSystemIsDark(defaults); });
    DefaultsWatcher watcher(defaults);
    QObject::connect(&watcher, &DefaultsWatcher::changed, &store, &ThemeStore::systemAppearanceChanged);
    EXPECT_EQ(store.resolved().id, "light");

    // Dark has to come first. The store starts out light, so waiting for light would succeed at
    // once without any change having been noticed.
    for (const auto& [style, theme] : {std::pair{"Dark", "dark"}, std::pair{"Light", "light"}}) {
        SCOPED_TRACE(style);
        // A second QSettings object plays the other program, and its sync forces the write to the
        // file.
        QSettings other{defaults.fileName(), QSettings::IniFormat};
        other.setValue("AppleInterfaceStyle", style);
        other.sync();
        EXPECT_TRUE(processEventsUntil([&] { return store.resolved().id == theme; }));
    }
}
