#pragma once

#include <QString>

class QWidget;

// Has assistive technology speak `text`, such as "Apache restarted", without moving the focus. The notice belongs
// to `window` and is carried by one hidden label in it, which each notice reuses.
void announce(QWidget& window, const QString& text);
