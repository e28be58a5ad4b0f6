#include "vintora-helper/Views/HelperIcons.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QByteArray drawing(QStringView name, const QColor& tint)
{
    QFile file(QStringLiteral(":/HelperIcons/") + name.toString() + QStringLiteral(".svg"));
    QByteArray svg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return svg.replace("currentColor", tint.name(QColor::HexRgb).toLatin1());
}

// The dot is a 5-point disc whose centre lies 5.5 points right of and 5 points below the icon's, on an 18-point icon.
void paintDot(QPixmap& pixmap, int size)
{
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 149, 0));
    const qreal scale = size / 18.0;
    const qreal diameter = 5 * scale;
    painter.drawEllipse(QRectF(size / 2.0 + 3 * scale, size / 2.0 + 2.5 * scale, diameter, diameter));
}

} // namespace

namespace HelperIcons {

QPixmap pixmap(QStringView name, const QColor& tint, int size, qreal devicePixelRatio)
{
    QSvgRenderer renderer(drawing(name, tint));
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setOpacity(tint.alphaF());
    renderer.render(&painter, QRectF(0, 0, size, size));
    return pixmap;
}

QIcon icon(QStringView name, const QColor& tint, const QColor& disabledTint)
{
    QIcon icon;
    for (const int size : {16, 20, 24}) {
        icon.addPixmap(pixmap(name, tint, size), QIcon::Normal);
        icon.addPixmap(pixmap(name, disabledTint, size), QIcon::Disabled);
    }
    return icon;
}

QIcon statusIcon(const QColor& tint, bool attention)
{
    QIcon icon;
    for (const int size : {16, 18, 22, 24, 32}) {
        QPixmap image = pixmap(u"square.stack.3d.up", tint, size, 1.0);
        if (attention)
            paintDot(image, size);
        icon.addPixmap(image);
    }
    return icon;
}

} // namespace HelperIcons
