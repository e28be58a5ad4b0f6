#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QStringView>

// Our own symbols, drawn on one 24-unit grid with one stroke width, under the names the interface uses for them
// ("envelope", "lock.fill"...). Each is tinted with the colour asked for.
namespace Icons {

bool exists(QStringView name);
QPixmap pixmap(QStringView name, const QColor& tint, int size, qreal devicePixelRatio = 1.0);
// Normal and disabled looks, the disabled one in `disabledTint`.
QIcon icon(QStringView name, const QColor& tint, const QColor& disabledTint);

} // namespace Icons
