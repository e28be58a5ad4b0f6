#pragma once

#include <QFont>
#include <QStringView>

#include <optional>

// The text styles of the app, each with its size at actual size in TextScale's table.
enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2
};

QStringView scaleName(TextStyle style);

// What a piece of text asks for; the size follows the text scale.
struct TextLook {
    TextStyle style = TextStyle::body;
    // An explicit size at actual size, in points; it wins over `style`.
    std::optional<double> size;
    // Without one, headlines are bold and everything else regular.
    std::optional<QFont::Weight> weight;
    bool monospaced = false;
};

// Points at `scale`, to the nearest half point.
double pointSize(const TextLook& text, double scale);
// The font for `text` at `scale`. Sizes are in points of 72 per inch, as on a Mac, whatever the screen says.
QFont scaledFont(const TextLook& text, double scale);

// The five sizes of buttons and fields, smallest first.
enum class ControlSize { mini, small, regular, large, extraLarge };

// `base` grown with the text: once from 117%, twice from 135%, never past the largest.
ControlSize scaledControlSize(ControlSize base, double scale);
// The height and the horizontal padding of a push button of `size`, in pixels.
int controlHeight(ControlSize size);
int controlPadding(ControlSize size);

// A design length at actual size, in pixels at `scale`.
int rem(double length, double scale);
