#include "vintora/Settings/SettingsScene.h"

#include "VintoraCore/Certificates/SSLCManager.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Setup/CLIManager.h"
#include "vintora/Settings/AdvancedTab.h"
#include "vintora/Settings/EnvironmentHealthSection.h"
#include "vintora/Settings/GeneralTab.h"
#include "vintora/Settings/InfoTab.h"
#include "vintora/Settings/MailCatcherSettings.h"
#include "vintora/Settings/OpcacheSection.h"
#include "vintora/Settings/SSLTab.h"
#include "vintora/Settings/SettingsWindow.h"
#include "vintora/Setup/DriveHelper.h"
#include "vintora/Setup/LicenseAgreementGate.h"
#include "vintora/Setup/LicenseAgreementModel.h"
#include "vintora/Updates/Updater.h"

QWidget* makeSettingsScene(std::function<QWidget*()> appearance, std::function<void()> restoreEnded)
{
    auto* gate = new LicenseAgreementGate(LicenseAgreementModel::shared(), true, [appearance, restoreEnded] {
        return new SettingsWindow({
            .general =
                [] {
                    return new GeneralTab(ConfigStore::shared(), CLIManager::shared(), Updater::shared(),
                                          MailCatcherSettings::live());
                },
            .ssl = [] { return new SSLTab(ConfigStore::shared(), SSLCManager::shared()); },
            .appearance = appearance,
            .advanced =
                [restoreEnded] {
                    auto* tab =
                        new AdvancedTab(ConfigStore::shared(), {.opcache = [] { return new OpcacheSection; },
                                                                .health = [] { return new EnvironmentHealthSection; }});
                    if (restoreEnded)
                        QObject::connect(tab, &AdvancedTab::restoreEnded, tab, restoreEnded);
                    return tab;
                },
            .info = [] { return new InfoTab; },
        });
    });
    gate->setWindowTitle(QStringLiteral("Settings"));
    // The window is as wide as the tabs, also while it only points to the terms; else the tabs sit in a wider frame.
    gate->setFixedWidth(SettingsWindow::fixedWidth);
    return gate;
}

void startUpdatesAndHelper()
{
    Updater::shared();
    DriveHelper::shared().ensureRunning();
}
