#pragma once

#include <QIcon>
#include <QString>

// The count capsule on a toolbar symbol: nothing below 1, the count up to 99, then "99+".
QString badgeText(int count);
// `icon` with the capsule drawn at its top-trailing corner; `icon` unchanged when there is nothing to show.
QIcon badged(const QIcon& icon, int count, const QColor& fill);
