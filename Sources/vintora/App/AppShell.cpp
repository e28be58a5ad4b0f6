#include "vintora/App/AppShell.h"

#include "VintoraCore/Databases/MainRunLoop.h"
#include "VintoraCore/Records/LicenseAgreement.h"
#include "VintoraCore/Sites/ApacheStatusMonitor.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "vintora/App/AppMenus.h"
#include "vintora/App/DockMenu.h"
#include "vintora/App/QuitGuard.h"
#include "vintora/MainWindow/MainWindow.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {

void call(const std::function<void()>& part)
{
    if (part)
        part();
}

} // namespace

AppShell::AppShell(MainWindow& window, SiteSaves& saves, ShellParts parts)
    : QObject(&window)
    , m_window(window)
    , m_parts(std::move(parts))
    , m_dockMenu(new QMenu(&window))
{
    installMenus(*window.menuBar(), window, m_parts);
    new QuitGuard(window, saves, [] { QApplication::quit(); });
    MainRunLoop::holdWhileOpen(*m_dockMenu);
    connect(m_dockMenu, &QMenu::aboutToShow, this,
            [this] { fillDockMenu(*m_dockMenu, ConfigFileManager::shared().parseDomains()); });
    watchActivation();
}

void AppShell::launch()
{
    call(m_parts.startDriveHandling);
    call(m_parts.ensureHelperRunning);
    const bool termsWait = LicenseAcceptanceStore::shared().needsAcceptance(LicenseAgreement::bundled());
    if (!termsWait || !m_parts.termsGate) {
        m_window.begin();
        return;
    }
    QPointer<MainWindow> window(&m_window);
    m_window.showGate(m_parts.termsGate([window] {
        if (!window)
            return;
        window->showContent();
        window->begin();
    }));
}

void AppShell::watchActivation()
{
    // Apache is polled only while the app is in front; coming back polls at once, so what is shown is fresh.
    ApacheStatusMonitor& monitor = ApacheStatusMonitor::shared();
    connect(qApp, &QApplication::applicationStateChanged, this, [&monitor](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            monitor.refreshNow();
            monitor.startWatching();
        } else {
            monitor.stopWatching();
        }
    });
    // Under a bare X server the app may never be told that it is active.
    monitor.startWatching();
}
