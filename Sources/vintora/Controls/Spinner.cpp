#include "vintora/Controls/Spinner.h"

#include "vintora/Theme/Look.h"

#include <QPainter>
#include <QVariantAnimation>

Spinner::Spinner(QWidget* parent)
    : QWidget(parent)
    , m_turn(new QVariantAnimation(this))
{
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(900);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toReal();
        update();
    });
    setAccessibleName(QStringLiteral("In progress"));
    Look::shared().watch(this, [this] { updateGeometry(); });
}

QSize Spinner::sizeHint() const
{
    const int side = Look::shared().rem(14);
    return {side, side};
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height()) - 3;
    const QRectF ring((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QPen pen(Look::shared().theme().textMuted(), 2, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.drawArc(ring, static_cast<int>(-m_angle * 16), 270 * 16);
}

void Spinner::showEvent(QShowEvent*)
{
    m_turn->start();
}

void Spinner::hideEvent(QHideEvent*)
{
    m_turn->stop();
}
