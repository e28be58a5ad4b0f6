#pragma once

#include <QScrollArea>

// What sets one scroll area apart from another: its frame, and which scroll bars always show or never do.
struct ScrollLook {
    bool framed = true;
    Qt::ScrollBarPolicy vertical = Qt::ScrollBarAsNeeded;
    Qt::ScrollBarPolicy horizontal = Qt::ScrollBarAsNeeded;
};

// `content` in a scroll area that lets it grow to the area's width.
QScrollArea* scrolling(QWidget* content, ScrollLook look = {});
