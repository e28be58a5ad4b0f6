#pragma once

#include "VintoraCore/Appearance/ThemeToken.h"

#include <QMap>
#include <QString>

// One colour theme. Each colour is text: "#" and six hexadecimal digits for red, green and blue, optionally
// followed by "@" and the opacity from 0 to 1, as in "#000000@0.55".
struct ThemeSpec {
    // What is stored as the user's choice.
    QString id;
    QString name;
    // The window takes the dark appearance.
    bool isDark = false;
    QMap<ThemeToken, QString> tokens;

    bool operator==(const ThemeSpec&) const = default;
};
