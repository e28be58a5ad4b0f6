#pragma once

class QVBoxLayout;
class QWidget;

// What the settings tabs are built of.

// A card: the canvas colour behind rounded corners. `layout` receives the card's column of rows.
QWidget* settingsCard(QVBoxLayout*& layout);

// A tab's content in a frameless scroll area that lets it grow to the tab's width.
QWidget* scrolling(QWidget* content);
