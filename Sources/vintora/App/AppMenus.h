#pragma once

class QMenuBar;
class MainWindow;
struct ShellParts;

// The menu bar as one table: which command each item posts, its shortcut, and when it is enabled. Items never call
// the window; they post to the command bus. Bound on the menu actions only: a second binding of one shortcut would
// make both ambiguous. The first menu, "Vintora", holds the application's own items: updates, setup, settings and
// quitting.
void installMenus(QMenuBar& bar, MainWindow& window, const ShellParts& parts);
