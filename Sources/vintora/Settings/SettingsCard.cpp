#include "vintora/Settings/SettingsCard.h"

#include "vintora/Theme/Look.h"

#include <QScrollArea>
#include <QVBoxLayout>

QWidget* settingsCard(QVBoxLayout*& layout)
{
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("Card"));
    widget->setAttribute(Qt::WA_StyledBackground);
    layout = new QVBoxLayout(widget);
    Look::shared().watch(widget, [widget, layout] {
        layout->setSpacing(Look::shared().rem(10));
        widget->setStyleSheet(QStringLiteral("#Card { background: %1; border-radius: 8px; }")
                                  .arg(Look::shared().theme().canvas().name(QColor::HexArgb)));
    });
    return widget;
}

QWidget* scrolling(QWidget* content)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}
