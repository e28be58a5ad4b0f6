#include "vintora/Theme/Icons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QString resourceOf(QStringView name)
{
    return QStringLiteral(":/Icons/") + name.toString() + QStringLiteral(".svg");
}

const QByteArray& drawing(QStringView name)
{
    static QHash<QString, QByteArray> cache;
    const QString key = name.toString();
    auto found = cache.find(key);
    if (found == cache.end()) {
        QFile file(resourceOf(name));
        found = cache.insert(key, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return *found;
}

} // namespace

bool Icons::exists(QStringView name)
{
    return !drawing(name).isEmpty();
}

QPixmap Icons::pixmap(QStringView name, const QColor& tint, int size, qreal devicePixelRatio)
{
    QByteArray svg = drawing(name);
    svg.replace("currentColor", tint.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setOpacity(tint.alphaF());
    renderer.render(&painter, QRectF(0, 0, size, size));
    return pixmap;
}

QIcon Icons::icon(QStringView name, const QColor& tint, const QColor& disabledTint)
{
    QIcon icon;
    for (const int size : {16, 20, 24, 32}) {
        icon.addPixmap(pixmap(name, tint, size, 2.0), QIcon::Normal);
        icon.addPixmap(pixmap(name, disabledTint, size, 2.0), QIcon::Disabled);
    }
    return icon;
}
