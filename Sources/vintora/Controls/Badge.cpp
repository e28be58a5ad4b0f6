/*
 * Paints a count capsule over an icon at three sizes, each at double pixel density, and gathers
 * them in one new icon.
 */
#include "vintora/Controls/Badge.h"

#include <QPainter>
#include <QPainterPath>

QString badgeText(int count)
{
    if (count < 1)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QIcon badged(const QIcon& icon, int count, const QColor& fill)
{
    const QString text = badgeText(count);
    if (text.isEmpty())
        return icon;
    QIcon result;
    for (const int size : {16, 24, 32}) {
        // The symbol moves left and down to make room, as only a shown badge pads it.
        QPixmap canvas(QSize(size + size / 2, size + size / 3) * 2);
        // From here on painting is in logical units: for size 24 the canvas has 72 by 64 pixels
        // but measures 36 by 32.
        canvas.setDevicePixelRatio(2);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        icon.paint(&painter, QRect(0, size / 3, size, size));
        QFont font = painter.font();
        // Size 24 gives a 9 pixel font; size 16 would give 6 and is raised to 8.
        font.setPixelSize(qMax(8, size * 9 / 24));
        font.setBold(true);
        painter.setFont(font);
        const int height = QFontMetrics(font).height();
        // Never narrower than it is high, so a single digit sits in a circle.
        const int width = qMax(height, QFontMetrics(font).horizontalAdvance(text) + height / 2);
        const QRectF capsule(size * 1.5 - width, 0, width, height);
        QPainterPath path;
        path.addRoundedRect(capsule, height / 2.0, height / 2.0);
        painter.fillPath(path, fill);
        painter.setPen(Qt::white);
        painter.drawText(capsule, Qt::AlignCenter, text);
        // Painting has to end before the pixmap is handed on.
        painter.end();
        result.addPixmap(canvas);
    }
    return result;
}
