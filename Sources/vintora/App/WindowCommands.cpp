#include "vintora/App/WindowCommands.h"

#include "VintoraCore/Offload/OffloadManager.h"
#include "VintoraCore/Platform/Volumes.h"
#include "VintoraCore/Privileged/PrivilegedAccess.h"
#include "VintoraCore/Records/OffloadRecordStore.h"
#include "VintoraCore/Records/PinnedSites.h"
#include "VintoraCore/Sites/ApacheStatusMonitor.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Sites/MultisiteDetector.h"
#include "VintoraCore/Sites/TerminalLauncher.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/Opener.h"
#include "vintora/App/SiteChanges.h"
#include "vintora/App/WindowSheets.h"
#include "vintora/Controls/Announcement.h"
#include "vintora/Controls/WindowDialogs.h"
#include "vintora/Detail/FolderRenameFlow.h"
#include "vintora/Mail/MailCatcherModel.h"
#include "vintora/MainWindow/MainWindow.h"
#include "vintora/Models/ConfigurationBackup.h"
#include "vintora/Models/DatabaseActions.h"
#include "vintora/Models/DriveActions.h"
#include "vintora/Models/ErrorLog.h"
#include "vintora/Models/SiteActions.h"
#include "vintora/Models/SiteAddress.h"
#include "vintora/Models/SiteDeletion.h"
#include "vintora/Models/SiteListModel.h"
#include "vintora/Models/SiteSaves.h"
#include "vintora/Models/SiteSizeStore.h"
#include "vintora/Models/StartUp.h"

#include <QGuiApplication>
#include <QPointer>

namespace {

// The window as start-up sees it: its list, its dialogs, and the sheets it opens.
class WindowStartup : public QObject, public StartupWindow {
public:
    explicit WindowStartup(WindowCommands& commands)
        : QObject(&commands)
        , m_commands(commands)
    {
    }

    Dialogs& dialogs() override { return window().dialogs(); }
    void startMailPolling() override { MailCatcherModel::shared().startPolling(); }
    QCoro::Task<> loadDomains() override
    {
        MultisiteDetector::shared().resetCache();
        co_await m_commands.sites().reload();
    }
    QCoro::Task<> listRead() override { co_await m_commands.sites().firstRead(); }
    bool hasSites() const override { return !m_commands.sites().domains().isEmpty(); }
    void runHealthCheck() override { m_commands.runHealthCheck(); }
    void refreshApacheStatus() override { ApacheStatusMonitor::shared().refreshNow(); }
    void refreshStackStatus() override { emit m_commands.stackStatusStale(); }
    QCoro::Task<> showAccountSetup(AccountSetup setup) override
    {
        co_await ::showAccountSetup(&window(), std::move(setup));
    }
    QCoro::Task<WizardExit> showWizard() override { co_return co_await ::showWizard(&window()); }
    void showAddSheet() override { openNewSite(m_commands); }
    void showImport() override { openImportSheet(m_commands, QString()); }
    bool renameSheetOpen() const override { return ::renameSheetOpen(m_commands.window()); }
    void resumeRename(const FolderRenameJournal& journal, FolderRenameJournal::Direction direction) override
    {
        openRenameSheet(m_commands, {.folder = journal.from, .journal = journal, .direction = direction});
    }

private:
    MainWindow& window() { return m_commands.window(); }

    WindowCommands& m_commands;
};

} // namespace

WindowCommands::WindowCommands(MainWindow& window, SiteListModel& sites, SiteSaves& saves, SiteSizeStore& sizes)
    : WindowContext(&window)
    , m_window(window)
    , m_sites(sites)
    , m_saves(saves)
    , m_sizes(sizes)
    , m_databases(new DatabaseActions(window.dialogs(), DumpServices::live(), this))
    , m_drives(new DriveActions(window.dialogs(), DriveServices::live(),
                                {.showProgress = [this](bool shown) { showOffloadProgress(&m_window, shown); },
                                 .reload = [this] { reload(); }},
                                this))
    , m_startUp(new StartUp(*new WindowStartup(*this), StartupChecks::live(), this))
{
    connectWindow();
}

void WindowCommands::connectWindow()
{
    MainWindow& window = m_window;
    connect(&window, &MainWindow::commanded, this, qOverload<Command>(&WindowCommands::carryOut));
    connect(&window, &MainWindow::editRequested, this, [this](const Domain& site) { openEditSite(*this, site); });
    connect(&window, &MainWindow::removeRequested, this, [this](const Domain& site) { confirmAndDelete(site); });
    connect(&window, &MainWindow::pinRequested, this, [this](const QString& site, bool pinned) { pin(site, pinned); });
    connect(&window, &MainWindow::importRequested, this,
            [this](const QString& preselect) { openImportSheet(*this, preselect); });
    connect(&window, &MainWindow::repairRequested, this, [this] {
        m_ignoredMissing.clear();
        runHealthCheck();
    });
    connect(m_databases, &DatabaseActions::statusChanged, &window,
            [this] { m_window.setDatabaseStatus(m_databases->status()); });
    // The caught mail of a site that is gone goes with it; while the list cannot be read, no site is known gone.
    connect(&m_sites, &SiteListModel::changed, this, [this] {
        if (!m_sites.unreadable())
            MailCatcherModel::shared().cleanUpRemovedSites(
                mailSurvivors(m_sites.domains(), OffloadRecordStore::shared().records()));
    });
}

void WindowCommands::begin()
{
    if (m_begun)
        return;
    m_begun = true;
    watchTheSystem();
    m_startUp->run();
}

void WindowCommands::reload()
{
    MultisiteDetector::shared().resetCache();
    m_sites.reload();
}

void WindowCommands::watchTheSystem()
{
    // The root helper may be installed from any thread.
    connect(
        &PrivilegedAccess::shared(), &PrivilegedAccess::didInstall, this, [this] { m_startUp->startAccountSites(); },
        Qt::QueuedConnection);
    auto* volumes = new VolumeWatcher(this);
    connect(volumes, &VolumeWatcher::didMount, this, [this] { m_startUp->checkUnfinishedRename(); });
    for (const auto notice : {&VolumeWatcher::didMount, &VolumeWatcher::didUnmount})
        connect(volumes, notice, this, [this] {
            m_window.refreshDetail();
            emit volumesChanged();
        });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            return;
        emit stackStatusStale();
        // The command-line tool or the menu-bar helper may have changed the records meanwhile; while this app
        // works on them, they are its own.
        if (!OffloadManager::shared().isProcessing()) {
            OffloadManager::shared().reloadState();
            reload();
        }
    });
}

void WindowCommands::carryOut(Command command)
{
    switch (command) {
    case Command::refresh:
        reload();
        ApacheStatusMonitor::shared().refreshNow();
        return;
    case Command::reloadConfig:
        reloadConfig(false);
        return;
    case Command::restartApache:
        reloadConfig(true);
        return;
    case Command::auditHosts:
        auditHosts();
        return;
    case Command::addDomain:
        openNewSite(*this);
        return;
    case Command::checkSetup:
        m_startUp->openWizard();
        return;
    case Command::recalculateSizes:
        m_sizes.recalculateAll(m_sites.domains());
        return;
    case Command::backup:
        backUp();
        return;
    case Command::restoreBackup:
        restoreBackup();
        return;
    case Command::recoverOffload:
        m_drives->recover();
        return;
    case Command::dumpAll:
        m_databases->dumpAll(m_sites.domains());
        return;
    case Command::openInBrowser:
    case Command::openInFinder:
    case Command::openInTerminal:
    case Command::removeDomain:
    case Command::editDomain:
    case Command::offloadDomain:
    case Command::viewErrorLog:
    case Command::restoreDomain:
        if (const auto site = m_window.selectedDomain())
            carryOut(command, *site);
        return;
    }
}

void WindowCommands::carryOut(Command command, const Domain& site)
{
    switch (command) {
    case Command::openInBrowser:
        openSiteAddress(site);
        break;
    case Command::openInFinder:
        ignoringFailure("a folder that cannot be shown leaves nothing behind",
                        [&] { Opener::shared().openFolder(site.path); });
        break;
    case Command::openInTerminal:
        if (!site.isFolderMissing())
            TerminalLauncher::open(site.path);
        break;
    case Command::removeDomain:
        confirmAndDelete(site);
        break;
    case Command::editDomain:
        openEditSite(*this, site);
        break;
    case Command::offloadDomain:
        previewOffload(*this, site, OffloadMode::external);
        break;
    case Command::viewErrorLog:
        openErrorLog(site);
        break;
    case Command::restoreDomain:
        m_drives->restore(site);
        break;
    default:
        break;
    }
}

void WindowCommands::openErrorLog(const Domain& site)
{
    const QString log = ConfigFileManager::shared().getLogsDirectory(site) + QStringLiteral("/error.log");
    [](QPointer<WindowCommands> self, QString log) -> QCoro::Task<> {
        const auto failure = co_await background([log] {
            return ::openErrorLog(
                log, [](const QString& path) { Opener::shared().openWith(QStringLiteral("com.apple.Console"), path); });
        });
        if (self && failure)
            self->showFailure(*failure);
    }(this, log);
}

bool WindowCommands::reportSave(const SaveOutcome& outcome)
{
    if (outcome.restartOutput) {
        ApacheStatusMonitor::shared().recordRestartFailure(*outcome.restartOutput);
        // A folder that went missing is one reason Apache refuses to start; the user is asked about it here.
        runHealthCheck();
    } else if (outcome.failure) {
        showFailure(*outcome.failure);
    } else if (outcome.notLive) {
        showFailure(*outcome.notLive);
    } else {
        ApacheStatusMonitor::shared().recordReload();
        if (outcome.certificateWarning)
            showFailure(*outcome.certificateWarning);
    }
    return !outcome.restartOutput && !outcome.failure && !outcome.notLive;
}

void WindowCommands::showFailure(const QString& message)
{
    m_window.dialogs().fail(message);
}

QCoro::Task<> WindowCommands::runHealthCheck()
{
    QPointer<WindowCommands> self(this);
    QList<SiteHealthCheck::MissingSite> missing = SiteHealthCheck::missingSites(m_sites.domains());
    missing.removeIf([this](const SiteHealthCheck::MissingSite& site) { return m_ignoredMissing.contains(site.name); });
    if (missing.isEmpty())
        co_return;
    const auto resolution = co_await showSiteHealth(&m_window, missing);
    if (!self || !resolution)
        co_return;
    for (const QString& name : resolution->ignoring)
        m_ignoredMissing.insert(name);
    if (resolution->changesSites())
        co_await reloadConfig(false, resolutionChange(*resolution));
}

QCoro::Task<> WindowCommands::reloadConfig(bool announceRestart, SiteChange change)
{
    QPointer<WindowCommands> self(this);
    if (announceRestart)
        m_window.setRestarting(true);
    const SaveOutcome outcome = co_await m_saves.save(std::move(change));
    if (!self)
        co_return;
    m_window.setRestarting(false);
    m_sites.take(outcome);
    const bool live = reportSave(outcome);
    if (live && announceRestart)
        announce(m_window, QStringLiteral("Apache restarted"));
    if (live)
        co_await runHealthCheck();
}

QCoro::Task<> WindowCommands::pin(QString site, bool pinned)
{
    QPointer<WindowCommands> self(this);
    // Stored under the site lock while the site is listed: one that vnta removed meanwhile is shown gone instead.
    const auto outcome = co_await pinSite(&m_saves, site, pinned,
                                          [](const QString& name, bool on) { PinnedSites::shared().set(name, on); });
    if (!self)
        co_return;
    using Kind = SiteOperations::PinOutcome::Kind;
    if (outcome.kind == Kind::notListed)
        m_sites.reload();
    else if (outcome.kind == Kind::changed)
        m_sites.setPinned(site, pinned);
}

QCoro::Task<> WindowCommands::confirmAndDelete(Domain site)
{
    QPointer<WindowCommands> self(this);
    const quint64 request = ++m_deletionRequests;
    const auto outcome =
        co_await confirmDeletion(&m_window.dialogs(), &m_saves,
                                 {.site = site,
                                  .shown = m_sites.domains(),
                                  .records = OffloadRecordStore::shared().records(),
                                  .current = [self, request] { return self && self->m_deletionRequests == request; }},
                                 DeletionServices::live());
    if (!self || !outcome)
        co_return;
    m_sites.take(*outcome);
    reportSave(*outcome);
    if (outcome->saved)
        MailCatcherModel::shared().refresh();
}

QCoro::Task<> WindowCommands::backUp()
{
    QPointer<WindowCommands> self(this);
    const auto failure =
        co_await backUpConfiguration(&m_window.dialogs(), BackupServices::live(), QDateTime::currentDateTime());
    if (self && failure)
        showFailure(*failure);
}

QCoro::Task<> WindowCommands::restoreBackup()
{
    QPointer<WindowCommands> self(this);
    const auto failure = co_await restoreConfiguration(&m_window.dialogs(), BackupServices::live(), [self] {
        if (self)
            self->reload();
    });
    if (self && failure)
        showFailure(*failure);
}

QCoro::Task<> WindowCommands::auditHosts()
{
    // The hosts block is written from the list: from a list that could not be read, it would lose every site.
    if (const auto& unreadable = m_sites.unreadable()) {
        showFailure(*unreadable);
        co_return;
    }
    QPointer<WindowCommands> self(this);
    const QList<Domain> sites = m_sites.domains();
    try {
        co_await background([sites] { ConfigFileManager::shared().resetHostsFile(sites); });
        if (self)
            reload();
    } catch (const std::exception& failure) {
        if (self)
            showFailure(messageOf(failure));
    }
}
