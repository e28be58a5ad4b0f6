#include "vintora/Settings/InfoTab.h"

#include "VintoraCore/Support/AppVersion.h"
#include "vintora/Controls/SheetParts.h"
#include "vintora/Setup/LicenseTextSheet.h"
#include "vintora/Theme/Look.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

QPixmap InfoTab::appIcon()
{
    const QString base = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/AppIcon");
    for (const char* suffix : {".png", ".svg", ".icns"})
        if (QFileInfo::exists(base + QString::fromLatin1(suffix)))
            return QPixmap(base + QString::fromLatin1(suffix));
    return {};
}

InfoTab::InfoTab(const std::optional<LicenseAgreement>& terms, const LicenseAcceptanceStore* store, QWidget* parent)
    : QWidget(parent)
{
    auto* icon = new QLabel;
    icon->setFixedSize(128, 128);
    icon->setScaledContents(true);
    icon->setPixmap(appIcon());
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    auto* license = new QPushButton(QStringLiteral("View License…"));
    license->setEnabled(terms.has_value());
    license->setToolTip(terms ? QStringLiteral("Show the license agreement")
                              : QStringLiteral("This build does not include the license text"));
    // A disabled button still explains itself.
    license->setAttribute(Qt::WA_AlwaysShowToolTips);
    connect(license, &QPushButton::clicked, this, [this, terms, store] {
        auto* sheet = new LicenseTextSheet(store ? *store : LicenseAcceptanceStore::shared(), terms, window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(styledLabel(QStringLiteral("vintora"), {.style = TextStyle::largeTitle, .weight = QFont::Bold}),
                      0, Qt::AlignHCenter);
    layout->addWidget(styledLabel(QStringLiteral("Version ") + QString::fromUtf8(AppVersion::version),
                                  {.style = TextStyle::headline}, ThemeToken::textMuted),
                      0, Qt::AlignHCenter);
    layout->addWidget(divider, 0, Qt::AlignHCenter);
    layout->addWidget(license, 0, Qt::AlignHCenter);
    layout->addStretch();
    Look::shared().watch(this, [layout, divider] {
        layout->setSpacing(Look::shared().rem(20));
        divider->setFixedWidth(Look::shared().rem(200));
    });
}
