#pragma once

#include <QWidget>

#include <limits>
#include <optional>

class QBoxLayout;
class QLayout;

// The layout vocabulary of the views: lengths written at actual size that grow with the text. Each helper applies
// its lengths now and again after every change of the text scale, for as long as the widget or layout lives.
// Main thread only.

// Sizes in pixels, as a widget's minimum and maximum; QWIDGETSIZE_MAX where there is no bound.
struct SizeLimits {
    QSize minimum{0, 0};
    QSize maximum{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};

    bool operator==(const SizeLimits&) const = default;
};

// Lengths at actual size; an absent one sets no bound.
struct FixedFrame {
    std::optional<double> width;
    std::optional<double> height;
};
struct FlexibleFrame {
    std::optional<double> minWidth;
    // Infinity, like an absent one, leaves the width unbounded.
    std::optional<double> maxWidth;
    std::optional<double> minHeight;
};

// A fixed width that follows the text; the height stays as written.
SizeLimits vnFrameLimits(const FixedFrame& frame, double scale);
// A fixed frame whose width and height both follow the text.
SizeLimits remFrameLimits(const FixedFrame& frame, double scale);
// Bounds that follow the text, with no maximum height.
SizeLimits remFrameLimits(const FlexibleFrame& frame, double scale);
// `limits` shrunk to fit `room`, for a frame that must stay on the screen.
SizeLimits withinRoom(const SizeLimits& limits, const QSize& room);
// The room that the screen the widget is on leaves for windows.
QSize roomOf(const QWidget* widget);

void vnFrame(QWidget* widget, const FixedFrame& frame);
// Limited to the screen the widget is on.
void remFrame(QWidget* widget, const FixedFrame& frame);
void remFrame(QWidget* widget, const FlexibleFrame& frame);
// Pads `edges` of the layout's margins by `length`.
void remPadding(QLayout* layout, double length,
                Qt::Edges edges = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
// The gap between the items of a row or column.
void remSpacing(QBoxLayout* layout, double spacing);
// Keeps the system's size whatever the text scale: for what stands in the toolbar.
void toolbarSized(QWidget* widget);
