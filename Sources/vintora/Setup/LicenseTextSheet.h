#pragma once

#include "vintora/Controls/Sheet.h"

#include <QDate>
#include <QLocale>

class LicenseAcceptanceStore;
struct LicenseAgreement;

// A date as the long style of `locale` writes it, without the weekday: "December 15, 2026" in US English.
QString longDateWithoutWeekday(const QDate& date, const QLocale& locale = QLocale());

// The shipped terms and, when they were accepted, which version and on what day. It only reads.
class LicenseTextSheet : public Sheet {
    Q_OBJECT

public:
    LicenseTextSheet(const LicenseAcceptanceStore& store, const std::optional<LicenseAgreement>& agreement,
                     QWidget* window);
};
