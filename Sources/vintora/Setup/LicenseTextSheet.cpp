#include "vintora/Setup/LicenseTextSheet.h"

#include "VintoraCore/Records/LicenseAgreement.h"
#include "vintora/Controls/SheetParts.h"
#include "vintora/Setup/LicenseTextPanel.h"
#include "vintora/Theme/Look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

QString longDateWithoutWeekday(const QDate& date, const QLocale& locale)
{
    // The long style leads with the weekday in most locales: drop that field and the separator after it.
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.،]?\\s*|\\s*[,،]?\\s*d{4}"));
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(weekday);
    return locale.toString(date, format.trimmed());
}

LicenseTextSheet::LicenseTextSheet(const LicenseAcceptanceStore& store,
                                   const std::optional<LicenseAgreement>& agreement, QWidget* window)
    : Sheet(window)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(styledLabel(QStringLiteral("License Agreement"), {.style = TextStyle::headline}));
    layout->addWidget(new LicenseTextPanel(agreement ? agreement->text : QString()), 1);

    auto* footer = new QHBoxLayout;
    if (const auto acceptance = store.acceptance()) {
        footer->addWidget(styledLabel(QStringLiteral("Version ") + acceptance->version + QStringLiteral(" accepted on ")
                                          + longDateWithoutWeekday(acceptance->acceptedAt.toLocalTime().date()),
                                      {.style = TextStyle::caption}, ThemeToken::textMuted));
    }
    footer->addStretch();
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &Sheet::finish);
    footer->addWidget(done);
    layout->addLayout(footer);
    Look::shared().watch(this, [this, layout, footer] {
        const Look& look = Look::shared();
        const int edge = look.rem(20);
        layout->setContentsMargins(edge, edge, edge, edge);
        layout->setSpacing(look.rem(12));
        footer->setSpacing(look.rem(8));
        setFixedSize(look.rem(600), look.rem(460));
    });
}
