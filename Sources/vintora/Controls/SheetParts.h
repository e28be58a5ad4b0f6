#pragma once

#include "VintoraCore/Appearance/ThemeToken.h"
#include "vintora/Theme/Typography.h"

#include <QString>
#include <QStringView>

#include <optional>

class QLabel;
class QPushButton;
class QWidget;

// The pieces that the setup and settings screens are built from. Each keeps its own look up to date with the
// theme and the text scale.

// Plain text, verbatim, in `text` style; in `colour`, else the theme's primary text colour.
QLabel* styledLabel(const QString& text, TextLook look = {}, std::optional<ThemeToken> colour = {});
// The same text behind one of our symbols, which is drawn in `symbolColour` (else the text's colour) and as tall
// as one line of the text; the text wraps.
QWidget* symbolLabel(QStringView symbol, const QString& text, TextLook look = {}, std::optional<ThemeToken> colour = {},
                     std::optional<ThemeToken> symbolColour = {});
// The text of a `symbolLabel` row, to change it.
QLabel* symbolLabelText(const QWidget* row);
// Makes `sheet` `width` wide and as tall as its wrapping texts need at that width; call it again when they change.
// A window does not follow its layout's height for width by itself.
void fitToWidth(QWidget* sheet, int width);
// The one button of a screen that carries it forward, filled with the accent colour.
QPushButton* prominentButton(const QString& title);
