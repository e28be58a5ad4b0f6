#pragma once

#include <QColor>
#include <QString>

class QCheckBox;
class QLabel;
class QLayout;
class QPushButton;
class QWidget;

// Small pieces that the app's panes and sheets are made of.

// A label that never reads its text as rich text: names, paths and command output are shown as they are.
QLabel* plainLabel(const QString& text = {});
// The header over a section of a form, at the text scale and in the theme's muted colour.
QLabel* sectionHeader(const QString& text);
QColor withOpacity(QColor colour, double opacity);
// A push button with an accessible name of its title.
QPushButton* textButton(const QString& title, QWidget* parent = nullptr);
// `box` beside its title, which wraps where a check box's own text would not; a click on the title clicks the box.
QWidget* wrappingCheckRow(QCheckBox* box, const QString& title);
// Gives `widget` the body font at the text scale, now and after every change: its boxes, fields and buttons follow,
// and what sets a font of its own keeps it.
void followTextScale(QWidget* widget);
// Puts `popup`, already at its size, under `anchor` from its left edge, moved left as far as the screen needs.
void placeBelow(QWidget* popup, const QWidget* anchor);
// Removes and deletes every item of `layout`, widgets and nested layouts alike.
void clearLayout(QLayout* layout);
