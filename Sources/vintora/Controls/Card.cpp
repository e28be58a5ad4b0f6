/*
 * Styles a widget through a sheet keyed to its object name, so that its children do not take on
 * the card's background.
 */
#include "vintora/Controls/Card.h"

#include "vintora/Theme/Look.h"

#include <QWidget>

void frameAsCard(QWidget& widget, const QString& name, ThemeToken background, int radius)
{
    widget.setObjectName(name);
    // Without this a plain QWidget subclass does not paint a style sheet background.
    widget.setAttribute(Qt::WA_StyledBackground);
    Look::shared().watch(&widget, [&widget, name, background, radius] {
        widget.setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: %3px; }")
                                 .arg(name, Look::shared().theme().colour(background).name(QColor::HexArgb))
                                 .arg(radius));
    });
}
