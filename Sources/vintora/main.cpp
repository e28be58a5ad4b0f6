#include "VintoraCore/Platform/Volumes.h"
#include "VintoraCore/Sites/ApacheStatusMonitor.h"
#include "VintoraCore/Support/BusyTracker.h"
#include "vintora/App/AppMenus.h"
#include "vintora/Controls/WindowDialogs.h"
#include "vintora/Detail/DriveDatabaseLifecycle.h"
#include "vintora/MainWindow/MainWindow.h"
#include "vintora/Models/SiteSaves.h"
#include "vintora/Settings/CommandHelpWindow.h"
#include "vintora/Settings/SettingsScene.h"
#include "vintora/Settings/Updater.h"
#include "vintora/Theme/Look.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>

#include <memory>

namespace {

// Closing the window while a save or an import runs would leave a site half written: the app waits for the work
// to end and quits then.
class QuitGuard : public QObject {
public:
    QuitGuard(MainWindow& window, SiteSaves& saves)
        : QObject(&window)
        , m_window(window)
        , m_saves(saves)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Close || m_quitting)
            return false;
        if (!BusyTracker::shared().isBusy() && !m_saves.isBusy())
            return false;
        event->ignore();
        m_quitting = true;
        m_window.setWindowTitle(QStringLiteral("Vintora — finishing…"));
        const auto quitWhenIdle = [this] {
            if (m_saves.isBusy())
                return;
            BusyTracker::shared().whenIdle([] { QApplication::quit(); });
        };
        connect(&m_saves, &SiteSaves::idle, this, quitWhenIdle);
        quitWhenIdle();
        return true;
    }

private:
    MainWindow& m_window;
    SiteSaves& m_saves;
    bool m_quitting = false;
};

} // namespace

int main(int argc, char** argv)
{
    // The inbox's web view shares the window's OpenGL context, which must be asked for before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vintora"));
    Look::shared().styleApplication();

    SiteSaves saves(SiteFiles::live());
    MainWindow window(saves);
    // The drives' database servers, which the menu-bar helper looks after while it runs.
    auto* drives = new DriveDatabaseLifecycle(DriveDatabaseLifecycle::Services::live(window.dialogs()), &window);
    drives->start(new VolumeWatcher(drives));
    installMenus(*window.menuBar(), window);
    new QuitGuard(window, saves);

    ApacheStatusMonitor& monitor = ApacheStatusMonitor::shared();
    QObject::connect(&app, &QApplication::applicationStateChanged, &monitor, [&monitor](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            monitor.refreshNow();
            monitor.startWatching();
        } else {
            monitor.stopWatching();
        }
    });
    monitor.startWatching();

    // The settings, the command-line help and the update check, beside the menus of the window.
    QMenu* menu = window.menuBar()->actions().first()->menu();
    const std::unique_ptr<QWidget> settings(makeSettingsScene({}, [&window] { window.loadDomains(); }));
    menu->addAction(QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), settings.get(),
                    &QWidget::show);
    menu->addAction(QStringLiteral("Check for Updates…"), [] { Updater::shared().checkForUpdates(); });
    CommandHelpWindow help;
    menu->addAction(QStringLiteral("Command-Line Help"), &help, &QWidget::show);

    window.resize(1080, 700);
    window.show();
    window.loadDomains();
    startUpdatesAndHelper();
    return QApplication::exec();
}
