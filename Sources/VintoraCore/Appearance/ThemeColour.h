#pragma once

// A theme colour as its channels, red, green, blue and opacity, each from 0 to 1. Themes write colours as text,
// "#" and six hexadecimal digits optionally followed by "@" and the opacity, as in "#000000@0.55";
// `ContrastCheck::parse` reads that text.
struct ThemeColour {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    bool operator==(const ThemeColour&) const = default;
};
