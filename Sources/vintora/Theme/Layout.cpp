#include "vintora/Theme/Layout.h"

#include "VintoraCore/Appearance/TextScale.h"
#include "vintora/Theme/Look.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <cmath>

namespace {

int scaled(double length, double scale)
{
    return std::isfinite(length) ? rem(length, scale) : QWIDGETSIZE_MAX;
}

// Sets both bounds of each length given, which fixes it.
void fix(SizeLimits& limits, std::optional<int> width, std::optional<int> height)
{
    if (width) {
        limits.minimum.setWidth(*width);
        limits.maximum.setWidth(*width);
    }
    if (height) {
        limits.minimum.setHeight(*height);
        limits.maximum.setHeight(*height);
    }
}

std::optional<int> scaled(const std::optional<double>& length, double scale)
{
    return length ? std::optional<int>(scaled(*length, scale)) : std::nullopt;
}

void apply(QWidget* widget, const SizeLimits& limits)
{
    widget->setMinimumSize(limits.minimum);
    widget->setMaximumSize(limits.maximum);
}

} // namespace

QSize roomOf(const QWidget* widget)
{
    const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

SizeLimits vnFrameLimits(const FixedFrame& frame, double scale)
{
    SizeLimits limits;
    fix(limits, scaled(frame.width, scale), scaled(frame.height, 1.0));
    return limits;
}

SizeLimits remFrameLimits(const FixedFrame& frame, double scale)
{
    SizeLimits limits;
    fix(limits, scaled(frame.width, scale), scaled(frame.height, scale));
    return limits;
}

SizeLimits remFrameLimits(const FlexibleFrame& frame, double scale)
{
    SizeLimits limits;
    limits.minimum = {scaled(frame.minWidth, scale).value_or(0), scaled(frame.minHeight, scale).value_or(0)};
    limits.maximum.setWidth(scaled(frame.maxWidth, scale).value_or(QWIDGETSIZE_MAX));
    return limits;
}

SizeLimits withinRoom(const SizeLimits& limits, const QSize& room)
{
    return {limits.minimum.boundedTo(room), limits.maximum.boundedTo(room).expandedTo(limits.minimum.boundedTo(room))};
}

void vnFrame(QWidget* widget, const FixedFrame& frame)
{
    Look::shared().watch(widget, [widget, frame] { apply(widget, vnFrameLimits(frame, Look::shared().scale())); });
}

void remFrame(QWidget* widget, const FixedFrame& frame)
{
    Look::shared().watch(widget, [widget, frame] {
        apply(widget, withinRoom(remFrameLimits(frame, Look::shared().scale()), roomOf(widget)));
    });
}

void remFrame(QWidget* widget, const FlexibleFrame& frame)
{
    Look::shared().watch(widget, [widget, frame] { apply(widget, remFrameLimits(frame, Look::shared().scale())); });
}

void remPadding(QLayout* layout, double length, Qt::Edges edges)
{
    Look::shared().watch(layout, [layout, length, edges] {
        const int pad = Look::shared().rem(length);
        QMargins margins = layout->contentsMargins();
        if (edges & Qt::LeftEdge)
            margins.setLeft(pad);
        if (edges & Qt::TopEdge)
            margins.setTop(pad);
        if (edges & Qt::RightEdge)
            margins.setRight(pad);
        if (edges & Qt::BottomEdge)
            margins.setBottom(pad);
        layout->setContentsMargins(margins);
    });
}

void remSpacing(QBoxLayout* layout, double spacing)
{
    Look::shared().watch(layout, [layout, spacing] { layout->setSpacing(Look::shared().rem(spacing)); });
}

void toolbarSized(QWidget* widget)
{
    widget->setFont(scaledFont({.style = TextStyle::body}, TextScale::actualSize));
    Look::keepActualSize(widget);
}
