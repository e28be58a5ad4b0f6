#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QLayout;
class QPushButton;
class QWidget;

// Small pieces that the app's panes and sheets are made of.

// A label that never reads its text as rich text: names, paths and command output are shown as they are.
QLabel* plainLabel(const QString& text = {});
QColor withOpacity(QColor colour, double opacity);
// A push button with an accessible name of its title.
QPushButton* textButton(const QString& title, QWidget* parent = nullptr);
// Removes and deletes every item of `layout`, widgets and nested layouts alike.
void clearLayout(QLayout* layout);
