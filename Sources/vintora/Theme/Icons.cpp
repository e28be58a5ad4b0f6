#include "vintora/Theme/Icons.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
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

// A symbol's icon, drawn at each size and in each look only once it is asked for: most of a window's icons are shown
// at one size and in one look, if at all, and drawing them all up front slowed the window's first paint. A disabled
// icon is drawn in its own tint; the other looks are the style's from the normal drawing, as they are for any icon.
class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(QString name, const QColor& tint, const QColor& disabledTint)
        : m_name(std::move(name))
        , m_tint(tint)
        , m_disabledTint(disabledTint)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device()->devicePixelRatioF();
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, drawn);
    }

    // `size` is in the pixels of the device: an icon at 16 points on a screen of twice the density asks for 32.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        if (side <= 0)
            return {};
        const auto key = std::pair(side, mode);
        auto found = m_drawn.find(key);
        if (found == m_drawn.end())
            found = m_drawn.insert(key, draw(side, mode));
        return *found;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {{16, 16}, {20, 20}, {24, 24}, {32, 32}}; }

    bool isNull() override { return drawing(m_name).isEmpty(); }
    QString key() const override { return QStringLiteral("SymbolIconEngine"); }
    QIconEngine* clone() const override { return new SymbolIconEngine(*this); }

private:
    QPixmap draw(int side, QIcon::Mode mode) const
    {
        if (mode == QIcon::Disabled)
            return Icons::pixmap(m_name, m_disabledTint, side);
        QPixmap normal = Icons::pixmap(m_name, m_tint, side);
        if (mode == QIcon::Normal || !qApp)
            return normal;
        QStyleOption option;
        option.palette = QGuiApplication::palette();
        return QApplication::style()->generatedIconPixmap(mode, normal, &option);
    }

    QString m_name;
    QColor m_tint;
    QColor m_disabledTint;
    QHash<std::pair<int, QIcon::Mode>, QPixmap> m_drawn;
};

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
    return QIcon(new SymbolIconEngine(name.toString(), tint, disabledTint));
}
