#pragma once

#include "VintoraCore/Records/AppConfiguration.h"

#include <QList>
#include <QString>

#include <functional>

// One of the preset buttons under the Apache fields.
struct ApachePreset {
    QString label;
    std::function<AppConfiguration()> configuration;
};

// The four presets for this machine: Homebrew's for its processor, then the system's, MAMP's and XAMPP's.
QList<ApachePreset> apachePresets(const QString& machine);

// `current` with the preset's five paths and commands. Everything else the user chose stays as it is: the wizard
// and account flags, the default PHP version, the mail catcher and the offloaded-site links.
AppConfiguration withPreset(AppConfiguration current, const AppConfiguration& preset);

// Homebrew's Apache error log on this machine.
QString apacheErrorLog(const QString& machine);
