#pragma once

#include "VintoraCore/Appearance/ThemeSpec.h"

#include <QList>
#include <QStringView>

// The themes that come with Vintora.
class ThemeCatalog {
public:
    ThemeCatalog() = delete;

    // The choice that follows the system's light or dark appearance; no theme has it as its `id`.
    static constexpr QStringView systemID = u"system";

    // Light, Dark, Midnight, Nord, Dracula and Solarized, in that order, each with every token.
    static const QList<ThemeSpec>& builtIn();
};
