#pragma once

#include "VintoraCore/Appearance/ThemeSpec.h"
#include "VintoraCore/Appearance/ThemeToken.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>

// A colour palette of the app: the catalog's theme, its colours read into QColor once.
struct Theme {
    QString id;
    QString name;
    bool isDark = false;
    std::array<QColor, allThemeTokens.size()> colours;

    bool operator==(const Theme&) const = default;

    QColor colour(ThemeToken token) const { return colours[static_cast<size_t>(token)]; }
    QColor bg() const { return colour(ThemeToken::bg); }
    QColor canvas() const { return colour(ThemeToken::canvas); }
    QColor textMuted() const { return colour(ThemeToken::textMuted); }
    QColor accent() const { return colour(ThemeToken::accent); }
    QColor rowSelected() const { return colour(ThemeToken::rowSelected); }
    QColor rowSelectedText() const { return colour(ThemeToken::rowSelectedText); }
    QColor statusOK() const { return colour(ThemeToken::statusOK); }
    QColor statusWarn() const { return colour(ThemeToken::statusWarn); }
    QColor statusError() const { return colour(ThemeToken::statusError); }
    // The platform's label colour for this palette: no token names it.
    QColor primaryText() const;

    static Theme fromCatalog(const ThemeSpec& entry);
    // One colour of a catalog entry: "#RRGGBB", optionally "@" and an opacity. Never fails: what does not scan reads as
    // black, a bad opacity as full, and a short form like "#F0A" is the number 0xF0A, not expanded.
    static QColor tokenColour(QStringView text);

    // The catalog's themes, read once; the first is the light palette and the second the dark one.
    static const QList<Theme>& builtIns();
    static const Theme& light();
    static const Theme& dark();
};
