#include "vintora/Controls/Scrolling.h"

#include <QScrollArea>

QScrollArea* scrolling(QWidget* content, ScrollLook look)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    if (!look.framed)
        scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(look.vertical);
    scroll->setHorizontalScrollBarPolicy(look.horizontal);
    scroll->setWidget(content);
    return scroll;
}
