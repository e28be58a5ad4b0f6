#pragma once

#include "VintoraCore/Records/LicenseAgreement.h"

#include <QWidget>

#include <optional>

class LicenseAcceptanceStore;

// The last settings tab: the app's icon, name and version, and the terms it shipped with.
class InfoTab : public QWidget {
    Q_OBJECT

public:
    InfoTab(const std::optional<LicenseAgreement>& terms = LicenseAgreement::bundled(),
            const LicenseAcceptanceStore* store = nullptr, QWidget* parent = nullptr);

    // The icon in the app's resources, "AppIcon" with any of the usual image suffixes; empty without one.
    static QPixmap appIcon();
};
