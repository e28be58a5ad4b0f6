#pragma once

#include "VintoraCore/Appearance/ThemeColour.h"

#include <QStringView>

#include <optional>

// How well text of one theme colour reads on another, by the contrast ratio of the web's accessibility guidelines.
class ContrastCheck {
public:
    ContrastCheck() = delete;

    // The colour that `text` writes, such as "#1C2430" or "#FFFFFF@0.06"; nothing for any other text, including
    // three-digit colours and an opacity outside 0 to 1.
    static std::optional<ThemeColour> parse(QStringView text);

    // The contrast of `foreground`, laid over `background` with its own opacity, against `background`: from 1 (none)
    // to 21 (black on white), or 0 when either colour does not parse. The background's opacity is not used.
    static double ratio(QStringView foreground, QStringView background);
};
