#include "vintora/Settings/SettingsCard.h"

#include "vintora/Controls/Card.h"
#include "vintora/Theme/Look.h"

#include <QVBoxLayout>

QWidget* settingsCard(QVBoxLayout*& layout)
{
    auto* widget = new QWidget;
    frameAsCard(*widget, QStringLiteral("Card"), ThemeToken::canvas, 8);
    layout = new QVBoxLayout(widget);
    Look::shared().watch(widget, [layout] { layout->setSpacing(Look::shared().rem(10)); });
    return widget;
}
