#pragma once

class QVBoxLayout;
class QWidget;

// What the settings tabs are built of.

// A card: the canvas colour behind rounded corners. `layout` receives the card's column of rows.
QWidget* settingsCard(QVBoxLayout*& layout);
