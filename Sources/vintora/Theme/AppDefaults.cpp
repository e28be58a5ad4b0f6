#include "vintora/Theme/AppDefaults.h"

#include <QSettings>

QSettings& appDefaults()
{
    static QSettings settings(QStringLiteral("ardentine"), QStringLiteral("vintora"));
    return settings;
}
