/*
 * Connects the main window's panes to its commands, the shared stores and the sheets. Construction
 * wires the signals and ends with one pass of showSelection(), which runs again when the selection
 * or the volumes change. That pass builds the site detail on first use, then hands the selected
 * site to the detail, its log pane and the inspector. Requests go the other way: a signal from a
 * pane becomes a command, a drive or database action, or a sheet. Mail follows its own path, from
 * the mail catcher's changes to the unread badge and from the mail view being shown to the mail
 * pane.
 */
#include "vintora/App/WindowViews.h"

#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Records/EnvironmentStore.h"
#include "VintoraCore/Records/OffloadRecordStore.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/Opener.h"
#include "vintora/App/ConfigRejection.h"
#include "vintora/App/SiteChanges.h"
#include "vintora/App/WindowCommands.h"
#include "vintora/App/WindowSheets.h"
#include "vintora/Controls/WindowDialogs.h"
#include "vintora/Detail/FolderRenameFlow.h"
#include "vintora/Detail/SiteDetailPane.h"
#include "vintora/Detail/SiteInspector.h"
#include "vintora/Logs/LogPane.h"
#include "vintora/Mail/MailCatcherModel.h"
#include "vintora/Mail/MailPane.h"
#include "vintora/MainWindow/MainWindow.h"
#include "vintora/Models/CertificateRenewal.h"
#include "vintora/Models/DatabaseActions.h"
#include "vintora/Models/DriveActions.h"
#include "vintora/Models/SiteActions.h"
#include "vintora/Models/SiteSizeStore.h"
#include "vintora/Setup/SetupBanner.h"
#include "vintora/Setup/StackStatusModel.h"
#include "vintora/Templates/TemplateSheetModel.h"

namespace {

// The keys of the offload records as a set, which showSelection() looks site names up in. The
// records are held in a local first so that both iterators belong to the same map.
QSet<QString> offloadedNames()
{
    const auto records = OffloadRecordStore::shared().records();
    return {records.keyBegin(), records.keyEnd()};
}

void revealFolder(const QString& folder)
{
    ignoringFailure("a folder that cannot be shown leaves nothing behind",
                    [&] { Opener::shared().openFolder(folder); });
}

} // namespace

// The window is the QObject parent, so it deletes this object along with its other children.
WindowViews::WindowViews(WindowCommands& commands)
    : QObject(&commands.window())
    , m_commands(commands)
    , m_window(commands.window())
    , m_sizes(commands.sizes())
{
    watchMail();
    // Has to run before showSelection(), which uses m_inspector without a null check.
    buildInspector();
    buildSetupBanner();
    watchSizes();
    connect(&m_window, &MainWindow::selectionChanged, this, &WindowViews::showSelection);
    // The signal above reports only later changes, so a site that is already selected is shown
    // here.
    showSelection();
}

void WindowViews::watchSizes()
{
    m_window.setSizes(m_sizes);
    // Measured again when the list is read again or the offload records change, never on a click: a click would
    // throw away the measurement that runs and start the same folder over. The list brings the records with it, so
    // that the first pass sees the sites.
    const auto offloadStateChanged = [this] { m_sizes.offloadStateChanged(offloadedNames(), m_window.domains()); };
    connect(&m_window, &MainWindow::listLoaded, this, offloadStateChanged);
    connect(&OffloadRecordStore::shared(), &OffloadRecordStore::changed, this, offloadStateChanged);
    // A drive that comes or goes changes what the sizes and the selected site's card can say.
    connect(&m_commands, &WindowCommands::volumesChanged, this, [this] {
        m_sizes.refresh(m_window.domains());
        // With the selection unchanged this presents the same site again and keeps its log pane.
        showSelection();
    });
}

// Builds the pane on the first call and returns that same pane afterwards. The first call comes
// from showSelection() once a site is selected, so a window without a selection has no detail pane
// yet.
SiteDetailPane& WindowViews::detail()
{
    if (!m_detail) {
        m_detail = new SiteDetailPane(m_sizes, SiteDetailPane::Services::live());
        new ConfigRejection(m_commands, *m_detail);
        // Reads m_detail, so it has to follow the assignment above. Inside this branch it runs
        // once, which keeps each signal from being connected twice.
        connectDetailActions();
        m_window.setDetailPane(m_detail);
    }
    return *m_detail;
}

// The site is looked up when a signal arrives, not when it is connected, so one set of connections
// serves every later selection.
void WindowViews::connectDetailActions()
{
    SiteDetailPane* pane = m_detail;
    WindowCommands* commands = &m_commands;
    // Each button acts on the site that the pane shows.
    const auto onShown = [pane](std::function<void(const Domain& site)> act) {
        // The returned handler outlives this function, so it holds the pane pointer and the action
        // by value. When the pane shows no site, the click does nothing.
        return [pane, act = std::move(act)] {
            if (const auto site = pane->site())
                act(*site);
        };
    };
    // Builds on onShown for requests that map to one command: deleteRequested, for example, ends
    // in carryOut(Command::removeDomain, site) with the site shown at the click.
    const auto command = [onShown, commands](Command command) {
        return onShown([commands, command](const Domain& site) { commands->carryOut(command, site); });
    };
    // The signal brings the edited site itself, so it does not go through onShown.
    connect(pane, &SiteDetailPane::siteEdited, this,
            [commands](const Domain& edited) { saveDetailEdit(commands, edited); });
    connect(pane, &SiteDetailPane::editRequested, this, command(Command::editDomain));
    connect(pane, &SiteDetailPane::openBrowserRequested, this, command(Command::openInBrowser));
    connect(pane, &SiteDetailPane::openFinderRequested, this, command(Command::openInFinder));
    connect(pane, &SiteDetailPane::openTerminalRequested, this, command(Command::openInTerminal));
    connect(pane, &SiteDetailPane::openLogsRequested, this, command(Command::viewErrorLog));
    connect(pane, &SiteDetailPane::deleteRequested, this, command(Command::removeDomain));
    connect(pane, &SiteDetailPane::restoreRequested, this, command(Command::restoreDomain));
    connect(pane, &SiteDetailPane::offloadRequested, this, command(Command::offloadDomain));
    // Opens the preview sheet directly in archive mode, where the offload request above goes
    // through a command.
    connect(pane, &SiteDetailPane::archiveRequested, this,
            onShown([commands](const Domain& site) { previewOffload(*commands, site, OffloadMode::archive); }));
    connect(pane, &SiteDetailPane::markRestoredRequested, this,
            onShown([commands](const Domain& site) { commands->drives().markRestored(site); }));
    connect(pane, &SiteDetailPane::dumpRequested, this,
            onShown([commands](const Domain& site) { commands->databases().dump(site); }));
    connect(pane, &SiteDetailPane::importRequested, this,
            onShown([commands](const Domain& site) { commands->databases().importInto(site); }));
    // The signal carries a template, which a handler from onShown could not take, so the check for
    // a shown site is repeated here.
    connect(pane, &SiteDetailPane::applyTemplateRequested, this, [pane, commands](const SiteTemplate& siteTemplate) {
        if (const auto site = pane->site())
            openTemplateSheet(*commands, {.domain = *site, .siteTemplate = siteTemplate});
    });
    // The folder in the signal is all that the rename needs; the shown site is not consulted.
    connect(pane, &SiteDetailPane::renameFolderRequested, this,
            [commands](const QString& folder) { openRenameSheet(*commands, {.folder = folder}); });
    connect(pane, &SiteDetailPane::regenerateCertificateRequested, this,
            [this] { regenerateCertificate(&m_window.dialogs(), CertificateRenewal::live()); });
    connect(pane, &SiteDetailPane::revealFolderRequested, this, &revealFolder);
    // The directory is asked for at each click, so a changed setting is followed without
    // connecting again.
    connect(pane, &SiteDetailPane::revealCertificatesRequested, this,
            [] { revealFolder(ConfigStore::shared().sslDirectory()); });
}

void WindowViews::watchMail()
{
    connect(&MailCatcherModel::shared(), &MailCatcherModel::changed, this, &WindowViews::refreshUnreadMail);
    connect(&m_window, &MainWindow::mailShownChanged, this, [this](bool shown) {
        if (shown)
            showMail();
    });
    // Sets the badge from the count that is already there, since the connection above covers only
    // later changes.
    refreshUnreadMail();
}

MailPane& WindowViews::mail()
{
    if (!m_mail) {
        m_mail = new MailPane(MailCatcherModel::shared());
        m_window.setMailPane(m_mail);
    }
    return *m_mail;
}

// Built at once, unlike the detail and mail panes, because showSelection() relies on it.
void WindowViews::buildInspector()
{
    m_inspector = new SiteInspector;
    connect(m_inspector, &SiteInspector::committed, this, [this](const Domain& original, const Domain& edited) {
        applyInspectorChange(&m_commands, original, edited);
    });
    m_window.setInspector(m_inspector);
}

void WindowViews::buildSetupBanner()
{
    m_stack = new StackStatusModel(StackStatusServices::live(), this);
    auto* banner = new SetupBanner;
    banner->hide();
    // The banner is the context object, so the connection ends when the banner is deleted. It
    // stays hidden until a change reports something missing, and hides again once the list is
    // empty.
    connect(m_stack, &StackStatusModel::changed, banner, [this, banner] {
        banner->setMissing(m_stack->missing());
        banner->setVisible(!m_stack->missing().isEmpty());
    });
    connect(banner, &SetupBanner::continueRequested, this, [this] { m_commands.carryOut(Command::checkSetup); });
    // Completes the loop: a stale status refreshes the model, whose change signal then updates the
    // banner.
    connect(&m_commands, &WindowCommands::stackStatusStale, m_stack, [this] { m_stack->refresh(); });
    m_window.setSetupBanner(banner);
}

// Without a selection it returns early and leaves the panes as they last were.
void WindowViews::showSelection()
{
    const QSet<QString> offloaded = offloadedNames();
    const auto site = m_window.selectedDomain();
    if (!site)
        return;
    SiteDetailPane& pane = detail();
    // Decided before present() replaces the site in the pane. Sites are compared by name, so a
    // renamed site counts as another one.
    const bool another = !pane.site() || pane.site()->name != site->name;
    pane.present(*site, m_window.domains());
    // Another site gets a new log pane with its own follower. For the same site the existing log
    // pane is only told of the new record, so an edit does not replace it.
    if (another)
        pane.setLogPane(new LogPane(*site, LogFollower::Setting::live(*site)));
    else if (auto* logs = pane.findChild<LogPane*>())
        logs->siteChanged(*site);
    m_inspector->present({.original = *site,
                          .existing = m_window.domains(),
                          .unmanaged = m_window.unmanaged(),
                          .offloaded = offloaded.contains(site->name)});
    if (m_window.isShowingMail())
        showMail();
}

void WindowViews::showMail()
{
    EnvironmentStore& environments = EnvironmentStore::shared();
    // Reloaded first, because the lookup passed to mailPaneSites() below asks this store whether a
    // site has an environment.
    environments.reload();
    const MailPaneSites sites =
        mailPaneSites(m_window.domains(), OffloadRecordStore::shared().records(),
                      [&environments](const QString& site) { return environments.environment(site).has_value(); });
    MailPane& pane = mail();
    pane.present(sites.siteNames, sites.knownSites);
    pane.reload();
}

void WindowViews::refreshUnreadMail()
{
    m_window.setUnreadMail(MailCatcherModel::shared().unread());
}
