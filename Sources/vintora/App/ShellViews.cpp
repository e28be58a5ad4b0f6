#include "vintora/App/ShellViews.h"

#include "VintoraCore/Platform/Volumes.h"
#include "vintora/App/WindowCommands.h"
#include "vintora/Controls/WindowDialogs.h"
#include "vintora/MainWindow/MainWindow.h"
#include "vintora/Models/DriveDatabaseLifecycle.h"
#include "vintora/Settings/AppearanceTab.h"
#include "vintora/Settings/CommandHelpWindow.h"
#include "vintora/Settings/SettingsScene.h"
#include "vintora/Setup/LicenseAgreementGate.h"
#include "vintora/Setup/LicenseAgreementModel.h"
#include "vintora/Theme/TextScaleStore.h"
#include "vintora/Theme/ThemeStore.h"
#include "vintora/Updates/Updater.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

// The gate opens its content once the terms are accepted; the window then shows its own in place of the gate.
QWidget* termsGate(std::function<void()> accepted)
{
    return new LicenseAgreementGate(LicenseAgreementModel::shared(), false, [accepted = std::move(accepted)] {
        QTimer::singleShot(0, accepted);
        return new QWidget;
    });
}

} // namespace

std::function<void()> shownOnce(QWidget& owner, std::function<QWidget*()> make)
{
    auto made = std::make_shared<QPointer<QWidget>>();
    return [&owner, make = std::move(make), made] {
        if (!*made) {
            *made = make();
            QObject::connect(&owner, &QObject::destroyed, *made, [window = *made] { delete window.data(); });
        }
        (*made)->show();
        (*made)->raise();
        (*made)->activateWindow();
    };
}

ShellParts shellViews(WindowCommands& commands)
{
    MainWindow& window = commands.window();
    return {
        .termsGate = termsGate,
        .showSettings =
            shownOnce(window,
                      [&commands] {
                          return makeSettingsScene(
                              [] { return new AppearanceTab(ThemeStore::shared(), TextScaleStore::shared()); },
                              [commands = QPointer(&commands)] {
                                  if (commands)
                                      commands->reload();
                              });
                      }),
        .showCommandLineHelp = shownOnce(window, [] { return new CommandHelpWindow; }),
        .canCheckForUpdates = [] { return Updater::shared().canCheckForUpdates(); },
        .checkForUpdates = [] { Updater::shared().checkForUpdates(); },
        .startDriveHandling =
            [&window] {
                auto* drives =
                    new DriveDatabaseLifecycle(DriveDatabaseLifecycle::Services::live(window.dialogs()), &window);
                drives->start(new VolumeWatcher(drives));
            },
        .ensureHelperRunning = [] { startUpdatesAndHelper(); },
    };
}
