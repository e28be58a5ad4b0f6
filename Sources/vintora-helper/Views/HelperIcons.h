#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QStringView>

// The helper's own symbols ("square.stack.3d.up", "safari", "folder", "terminal"), drawn on the same 24-unit grid
// as the app's, tinted with the colour asked for.
namespace HelperIcons {

QPixmap pixmap(QStringView name, const QColor& tint, int size, qreal devicePixelRatio = 2.0);
QIcon icon(QStringView name, const QColor& tint, const QColor& disabledTint);

// The status item's image: the stack symbol, with the orange attention dot just right of and below its centre.
QIcon statusIcon(const QColor& tint, bool attention);

} // namespace HelperIcons
