#pragma once

#include "VintoraCore/Appearance/ThemeToken.h"

#include <QString>

class QWidget;

// Names `widget` `name` and paints it `background` behind corners of `radius` pixels, again whenever the look changes.
void frameAsCard(QWidget& widget, const QString& name, ThemeToken background, int radius);
