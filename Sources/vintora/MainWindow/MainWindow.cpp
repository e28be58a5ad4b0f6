#include "vintora/MainWindow/MainWindow.h"

#include "VintoraCore/Mail/MailpitManager.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Records/EnvironmentStore.h"
#include "VintoraCore/Records/OffloadRecordStore.h"
#include "VintoraCore/Records/PinnedSites.h"
#include "VintoraCore/Records/RecentLinks.h"
#include "VintoraCore/Sites/ApacheStatusMonitor.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Sites/MultisiteDetector.h"
#include "VintoraCore/Sites/TerminalLauncher.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Support/Opener.h"
#include "vintora/Controls/Badge.h"
#include "vintora/Controls/FilterChip.h"
#include "vintora/Controls/WindowDialogs.h"
#include "vintora/Detail/CertificateRenewal.h"
#include "vintora/Detail/OffloadFlow.h"
#include "vintora/Detail/RenameFolderSheet.h"
#include "vintora/Detail/SiteDetailPane.h"
#include "vintora/Detail/SiteHealthSheet.h"
#include "vintora/Detail/SiteInspector.h"
#include "vintora/Detail/SiteSizeStore.h"
#include "vintora/Forms/SiteChangeFlow.h"
#include "vintora/Forms/SiteSheets.h"
#include "vintora/Logs/LogPane.h"
#include "vintora/Mail/MailCatcherModel.h"
#include "vintora/Mail/MailPane.h"
#include "vintora/MainWindow/SidebarDelegate.h"
#include "vintora/Models/SidebarEntries.h"
#include "vintora/Models/SidebarRows.h"
#include "vintora/Models/SiteActions.h"
#include "vintora/Models/SiteSaves.h"
#include "vintora/Setup/SetupBanner.h"
#include "vintora/Setup/SetupWizardSheet.h"
#include "vintora/Setup/StackStatusModel.h"
#include "vintora/Status/ApacheFailureBanner.h"
#include "vintora/Status/ApacheStatusChip.h"
#include "vintora/Templates/ImportSitesSheet.h"
#include "vintora/Theme/AppDefaults.h"
#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString collapsedGroupsKey = QStringLiteral("collapsedMultisiteGroups");

QLabel* plainLabel(const QString& text = {})
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QStandardItem* headerItem(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setData(SidebarDelegate::header, SidebarDelegate::kindRole);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

QStandardItem* siteItem(const Domain& site, bool offloaded, bool indented = false)
{
    auto* item = new QStandardItem(site.name);
    item->setData(SidebarDelegate::site, SidebarDelegate::kindRole);
    item->setData(site.displayPath(), SidebarDelegate::pathRole);
    item->setData(site.sslEnabled, SidebarDelegate::sslRole);
    item->setData(site.name, SidebarDelegate::siteNameRole);
    item->setData(indented, SidebarDelegate::indentedRole);
    const bool missing = !offloaded && site.isFolderMissing();
    item->setData(missing, SidebarDelegate::missingRole);
    item->setData(offloaded, SidebarDelegate::offloadedRole);
    item->setData(missing     ? QStringLiteral("Missing folder")
                  : offloaded ? QStringLiteral("Offloaded")
                              : QStringLiteral("Online"),
                  Qt::AccessibleDescriptionRole);
    item->setToolTip(missing ? (QStringLiteral("Document root not found: ") + site.path).toHtmlEscaped()
                             : site.path.toHtmlEscaped());
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

QStandardItem* groupItem(const GroupRowFacts& facts, const QString& docroot, bool expanded)
{
    auto* item = new QStandardItem(facts.name);
    item->setData(SidebarDelegate::group, SidebarDelegate::kindRole);
    item->setData(groupCaption(facts), SidebarDelegate::captionRole);
    item->setData(static_cast<int>(groupDot(facts)), SidebarDelegate::dotRole);
    item->setData(expanded, SidebarDelegate::expandedRole);
    item->setData(docroot, SidebarDelegate::groupRole);
    item->setData(expanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"), Qt::AccessibleDescriptionRole);
    item->setToolTip(docroot.toHtmlEscaped());
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

QStandardItem* unmanagedItem(const ExistingSite& site, const std::optional<Domain>& clash)
{
    const UnmanagedRowText text = unmanagedRowText(site, clash, BrewManager::shared().prefix());
    auto* item = new QStandardItem(text.name);
    item->setData(SidebarDelegate::unmanaged, SidebarDelegate::kindRole);
    item->setData(text.caption, SidebarDelegate::captionRole);
    item->setData(text.clashes, SidebarDelegate::clashRole);
    item->setData(site.sslEnabled(), SidebarDelegate::sslRole);
    if (site.documentRoot)
        item->setData(Domain{.name = site.name, .path = *site.documentRoot}.displayPath(), SidebarDelegate::pathRole);
    item->setData(site.id(), SidebarDelegate::unmanagedRole);
    item->setData(text.accessibleValue, Qt::AccessibleDescriptionRole);
    item->setToolTip(text.captionHelp.toHtmlEscaped());
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

QStandardItem* noResultsItem(const QString& query)
{
    auto* item = new QStandardItem(QStringLiteral("No Results for “") + query + QStringLiteral("”"));
    item->setData(SidebarDelegate::placeholder, SidebarDelegate::kindRole);
    item->setData(QStringLiteral("Check the spelling or try a new search."), SidebarDelegate::captionRole);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

} // namespace

MainWindow::MainWindow(SiteSaves& saves, QWidget* parent)
    : QMainWindow(parent)
    , m_saves(saves)
    , m_dialogs(new WindowDialogs(this))
    , m_sizes(new SiteSizeStore(SiteSizeStore::Services::live(), this))
{
    setWindowTitle(QStringLiteral("Vintora"));
    setMinimumSize(780, 540);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(buildSidebar());
    splitter->addWidget(buildDetail());
    m_inspector = new SiteInspector;
    m_inspector->hide();
    connect(m_inspector, &SiteInspector::committed, this, [this](const Domain& original, const Domain& edited) {
        // The inspector edits no PHP settings: the site keeps those it has, under its new name too.
        EnvironmentStore::shared().reload();
        applySiteChange({.original = original,
                         .site = edited,
                         .environment = EnvironmentStore::shared().environment(original.name)});
    });
    splitter->addWidget(m_inspector);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    setCentralWidget(splitter);
    buildToolbar();
    connect(&CommandBus::shared(), &CommandBus::posted, this, [this] {
        if (const auto command = CommandBus::shared().take())
            handleCommand(*command);
    });
    connect(&ApacheStatusMonitor::shared(), &ApacheStatusMonitor::changed, this, &MainWindow::refreshDetail);
    Look::shared().watch(this, [this] { restyle(); });
}

QWidget* MainWindow::buildSidebar()
{
    auto* sidebar = new QWidget;
    sidebar->setMinimumWidth(260);
    sidebar->setMaximumWidth(520);
    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Filter sites"));
    m_search->setAccessibleName(QStringLiteral("Filter sites"));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_filter.query = text;
        refreshList();
    });
    m_sslChip = new FilterChip(QStringLiteral("SSL only"));
    connect(m_sslChip, &FilterChip::toggled, this, [this](bool on) {
        m_filter.sslOnly = on;
        refreshList();
    });
    auto* chips = new QHBoxLayout;
    chips->setContentsMargins(12, 4, 12, 4);
    chips->addWidget(m_sslChip);
    chips->addStretch();

    m_model = new QStandardItemModel(this);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("sidebar"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SidebarDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(false);
    m_list->setAccessibleName(QStringLiteral("Sites"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        const QString name = index.data(SidebarDelegate::siteNameRole).toString();
        if (!name.isEmpty() && name != m_selectedName) {
            m_selectedName = name;
            refreshDetail();
            emit selectionChanged();
        }
    });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.data(SidebarDelegate::kindRole).toInt() == SidebarDelegate::group)
            toggleGroup(index.data(SidebarDelegate::groupRole).toString());
    });
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = m_list->indexAt(at);
        if (index.data(SidebarDelegate::kindRole).toInt() == SidebarDelegate::unmanaged)
            return showUnmanagedMenu(index.data(SidebarDelegate::unmanagedRole).toString(), at);
        showSiteMenu(index.data(SidebarDelegate::siteNameRole).toString(), at);
    });

    auto* empty = new QWidget;
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch();
    for (QLabel* label : {plainLabel(QStringLiteral("No Local Sites")),
                          plainLabel(QStringLiteral("Add a virtual host to get started."))}) {
        label->setAlignment(Qt::AlignCenter);
        emptyLayout->addWidget(label);
    }
    emptyLayout->addStretch();

    auto* listPage = new QWidget;
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(8, 8, 8, 0);
    listLayout->addWidget(m_search);
    listLayout->addLayout(chips);
    listLayout->addWidget(m_list, 1);

    m_sidebarStack = new QStackedWidget;
    m_sidebarStack->addWidget(empty);
    m_sidebarStack->addWidget(listPage);
    layout->addWidget(m_sidebarStack);
    return sidebar;
}

QWidget* MainWindow::buildDetail()
{
    auto* detail = new QWidget;
    detail->setMinimumWidth(440);
    auto* layout = new QVBoxLayout(detail);
    layout->setContentsMargins(0, 0, 0, 0);
    // Above the Apache banner: the setup steps still missing, and the way back into the setup.
    auto* stack = new StackStatusModel(StackStatusServices::live(), detail);
    auto* setupBanner = new SetupBanner;
    setupBanner->hide();
    connect(stack, &StackStatusModel::changed, setupBanner, [stack, setupBanner] {
        setupBanner->setMissing(stack->missing());
        setupBanner->setVisible(!stack->missing().isEmpty());
    });
    connect(setupBanner, &SetupBanner::continueRequested, this, [] { CommandBus::shared().post(Command::checkSetup); });
    layout->addWidget(setupBanner);
    stack->refresh();
    m_banner = new ApacheFailureBanner;
    m_banner->setVisible(false);
    ApacheStatusMonitor& monitor = ApacheStatusMonitor::shared();
    connect(m_banner, &ApacheFailureBanner::recheckRequested, &monitor, &ApacheStatusMonitor::refreshDiagnosis);
    connect(m_banner, &ApacheFailureBanner::dismissRequested, &monitor, &ApacheStatusMonitor::dismissFailure);
    connect(m_banner, &ApacheFailureBanner::resolveRequested, this, [this] {
        m_ignoredMissing.clear();
        auto* sheet = new SiteHealthSheet(this, missingNow());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(sheet, &SiteHealthSheet::applied, this, &MainWindow::repairMissing);
        sheet->open();
    });
    layout->addWidget(m_banner);

    auto* placeholder = new QWidget;
    auto* placeholderLayout = new QVBoxLayout(placeholder);
    placeholderLayout->addStretch();
    for (QLabel* label : {plainLabel(QStringLiteral("Select a Site")),
                          plainLabel(QStringLiteral("Pick a domain from the sidebar to see its config, logs, and SSL "
                                                    "state."))}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        placeholderLayout->addWidget(label);
    }
    placeholderLayout->addStretch();

    m_detailPane = new SiteDetailPane(*m_sizes, SiteDetailPane::Services::live());
    connectDetailPane();

    m_detailStack = new QStackedWidget;
    m_detailStack->addWidget(placeholder);
    m_detailStack->addWidget(m_detailPane);
    m_mailPane = new MailPane(MailCatcherModel::shared());
    m_detailStack->addWidget(m_mailPane);
    layout->addWidget(m_detailStack, 1);
    return detail;
}

void MainWindow::buildToolbar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Main"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(new ApacheStatusChip(ApacheStatusMonitor::shared(), *m_dialogs));
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    const auto button = [bar](const QString& text, const QString& help) {
        auto* b = new QToolButton;
        b->setText(text);
        b->setToolTip(help.toHtmlEscaped());
        b->setAccessibleName(text);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bar->addWidget(b);
        return b;
    };
    m_mailButton = button(QStringLiteral("Mail"), QStringLiteral("Caught mail of your sites"));
    m_mailButton->setCheckable(true);
    connect(m_mailButton, &QToolButton::toggled, this, [this] { refreshDetail(); });
    connect(&MailCatcherModel::shared(), &MailCatcherModel::changed, this, &MainWindow::refreshMailBadge);
    MailCatcherModel::shared().startPolling();
    refreshMailBadge();
    m_inspectorButton = button(QStringLiteral("Inspector"), QStringLiteral("Show the site's name, folder and HTTPS"));
    m_inspectorButton->setCheckable(true);
    connect(m_inspectorButton, &QToolButton::toggled, this, [this] { refreshDetail(); });
    QToolButton* reload =
        button(QStringLiteral("Reload Config"), QStringLiteral("Write vhosts and reload Apache (⌘R)"));
    reload->setObjectName(QStringLiteral("arrow.clockwise"));
    connect(reload, &QToolButton::clicked, this, [this] { reloadConfig(false); });
    m_restartButton = button(QStringLiteral("Restart Apache"), QStringLiteral("Full Apache restart (⇧⌘R)"));
    m_restartButton->setObjectName(QStringLiteral("bolt.horizontal"));
    connect(m_restartButton, &QToolButton::clicked, this, [this] { reloadConfig(true); });
    QToolButton* more =
        button(QStringLiteral("More"), QStringLiteral("Refresh, sizes, hosts audit, setup check, backup and restore"));
    more->setObjectName(QStringLiteral("ellipsis.circle"));
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    menu->addAction(QStringLiteral("Refresh"), this, [this] { handleCommand(Command::refresh); });
    menu->addAction(QStringLiteral("Audit Hosts File"), this, [this] { auditHosts(); });
    more->setMenu(menu);
}

void MainWindow::restyle()
{
    Look& look = Look::shared();
    const Theme theme = look.theme();
    m_search->setFont(look.font({}));
    for (QLabel* label : m_detailStack->widget(0)->findChildren<QLabel*>())
        label->setFont(look.font({.style = TextStyle::title3}));
    // The toolbar keeps the system size at every text scale.
    for (QToolButton* b : findChildren<QToolButton*>()) {
        if (Icons::exists(b->objectName()))
            b->setIcon(Icons::icon(b->objectName(), theme.primaryText(), theme.textMuted()));
    }
    m_list->doItemsLayout();
}

std::optional<Domain> MainWindow::selectedDomain() const
{
    if (!m_selectedName)
        return std::nullopt;
    for (const Domain& site : m_domains) {
        if (site.name == *m_selectedName)
            return site;
    }
    return std::nullopt;
}

void MainWindow::select(const QString& name)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        if (index.data(SidebarDelegate::siteNameRole).toString() == name) {
            m_list->setCurrentIndex(index);
            return;
        }
    }
}

void MainWindow::loadDomains()
{
    MultisiteDetector::shared().resetCache();
    m_domains = m_saves.files().read();
    m_sizes->offloadStateChanged(offloadedNames(), m_domains);
    m_unmanaged = ExistingSites::current(ConfigStore::shared().config(), BrewManager::shared().prefix());
    if (m_selectedName && !selectedDomain())
        m_selectedName.reset();
    refreshList();
    refreshDetail();
    emit selectionChanged();
}

void MainWindow::refreshList()
{
    const QSignalBlocker quiet(m_list->selectionModel());
    m_model->clear();
    m_sidebarStack->setCurrentIndex(m_domains.isEmpty() && m_unmanaged.isEmpty() ? 0 : 1);
    const auto records = OffloadRecordStore::shared().records();
    const QList<Domain> sorted = filteredDomains(m_domains, m_filter);
    const QList<ExistingSite> unmanaged = filteredUnmanaged(m_unmanaged, m_filter);
    if (!m_filter.query.isEmpty() && sorted.isEmpty() && unmanaged.isEmpty()) {
        m_model->appendRow(noResultsItem(m_filter.query));
        return;
    }

    const QList<MultisiteGroup> groups = MultisiteDetector::shared().groups(m_domains, records);
    const QSet<QUuid> synced = syncedOffloadedIDs(m_domains, groups, records);
    const QSet<QString> collapsed = collapsedGroups(appDefaults().value(collapsedGroupsKey).toString());
    const auto appendSection = [&](const QList<Domain>& sites) {
        const auto offloaded = [&](const Domain& site) {
            return synced.contains(site.id) || records.contains(site.name);
        };
        for (const SidebarEntry& entry : sidebarEntries(sites, groups)) {
            if (entry.site) {
                m_model->appendRow(siteItem(*entry.site, offloaded(*entry.site)));
                continue;
            }
            const bool expanded = !collapsed.contains(entry.group->docroot);
            m_model->appendRow(groupItem(groupRowFacts(entry, synced, records), entry.group->docroot, expanded));
            if (expanded) {
                for (const Domain& member : entry.members)
                    m_model->appendRow(siteItem(member, offloaded(member), true));
            }
        }
    };
    const QList<Domain> pinned = pinnedOf(sorted);
    if (!pinned.isEmpty()) {
        m_model->appendRow(headerItem(QStringLiteral("Pinned")));
        appendSection(pinned);
        m_model->appendRow(headerItem(QStringLiteral("Sites")));
    }
    appendSection(activeOf(sorted));
    if (!unmanaged.isEmpty()) {
        m_model->appendRow(headerItem(QStringLiteral("Not managed")));
        for (const ExistingSite& site : unmanaged)
            m_model->appendRow(unmanagedItem(site, ExistingSites::managedSite(site, m_domains)));
    }
    if (m_selectedName)
        select(*m_selectedName);
}

void MainWindow::showSiteMenu(const QString& name, const QPoint& at)
{
    const auto found =
        std::find_if(m_domains.cbegin(), m_domains.cend(), [&](const Domain& d) { return d.name == name; });
    if (found == m_domains.cend())
        return;
    const Domain site = *found;
    QMenu menu;
    const bool onRecord = OffloadRecordStore::shared().records().contains(site.name);
    menu.addAction(QStringLiteral("Open in Browser"), this, [this, site] { openInBrowser(site); });
    menu.addAction(QStringLiteral("Reveal in Finder"), this,
                   [site] {
                       ignoringFailure("a folder that cannot be shown leaves nothing behind",
                                       [&] { Opener::shared().openFolder(site.path); });
                   })
        ->setEnabled(onRecord || !site.isFolderMissing());
    menu.addAction(QStringLiteral("Open in Terminal"), this, [site] { TerminalLauncher::open(site.path); })
        ->setEnabled(onRecord || !site.isFolderMissing());
    menu.addAction(QStringLiteral("Copy URL"), this, [site] {
        QGuiApplication::clipboard()->setText((site.sslEnabled ? QStringLiteral("https://") : QStringLiteral("http://"))
                                              + site.name);
    });
    menu.addSeparator();
    menu.addAction(site.pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"), this, [this, site] {
        PinnedSites::shared().set(site.name, !site.pinned);
        for (Domain& d : m_domains) {
            if (d.name == site.name) {
                d.pinned = !site.pinned;
                break;
            }
        }
        refreshList();
    });
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete…"), this, [this, site] { confirmAndDelete(site); });
    remove->setEnabled(!OffloadRecordStore::shared().records().contains(site.name));
    menu.exec(m_list->viewport()->mapToGlobal(at));
}

void MainWindow::showUnmanagedMenu(const QString& id, const QPoint& at)
{
    const auto found =
        std::find_if(m_unmanaged.cbegin(), m_unmanaged.cend(), [&](const ExistingSite& s) { return s.id() == id; });
    if (found == m_unmanaged.cend())
        return;
    const ExistingSite site = *found;
    QMenu menu;
    const QUrl url((site.sslEnabled() ? QStringLiteral("https://") : QStringLiteral("http://")) + site.name,
                   QUrl::StrictMode);
    if (!site.name.isEmpty() && url.isValid()) {
        menu.addAction(QStringLiteral("Open in Browser"), this, [url] {
            ignoringFailure("a browser that cannot start is not reported", [&] { Opener::shared().openURL(url); });
        });
    }
    if (site.documentRoot) {
        menu.addAction(QStringLiteral("Reveal Folder in Finder"), this, [root = *site.documentRoot] {
            ignoringFailure("a folder that cannot be shown leaves nothing behind",
                            [&] { Opener::shared().reveal(root); });
        });
    }
    if (!site.locations.isEmpty()) {
        menu.addAction(QStringLiteral("Reveal Config File in Finder"), this, [file = site.locations.first().file] {
            ignoringFailure("a file that cannot be shown leaves nothing behind",
                            [&] { Opener::shared().reveal(file); });
        });
    }
    if (!menu.isEmpty())
        menu.exec(m_list->viewport()->mapToGlobal(at));
}

void MainWindow::toggleGroup(const QString& docroot)
{
    QSet<QString> collapsed = collapsedGroups(appDefaults().value(collapsedGroupsKey).toString());
    if (!collapsed.remove(docroot))
        collapsed.insert(docroot);
    appDefaults().setValue(collapsedGroupsKey, storedCollapsedGroups(collapsed));
    refreshList();
}

void MainWindow::refreshDetail()
{
    const auto site = selectedDomain();
    const bool mail = m_mailButton && m_mailButton->isChecked();
    m_detailStack->setCurrentIndex(mail ? 2 : site ? 1 : 0);
    if (mail)
        showMail();
    if (site)
        showSite(*site);
    m_inspector->setVisible(site && m_inspectorButton && m_inspectorButton->isChecked());
    if (site)
        m_inspector->present({.original = *site,
                              .existing = m_domains,
                              .unmanaged = m_unmanaged,
                              .offloaded = offloadedNames().contains(site->name)});
    const auto& failure = ApacheStatusMonitor::shared().configFailure();
    if (failure)
        m_banner->present(*failure, !missingNow().isEmpty());
    else
        m_banner->hide();
    m_restartButton->setText(m_restarting ? QStringLiteral("Restarting…") : QStringLiteral("Restart Apache"));
    m_restartButton->setEnabled(!m_restarting);
}

void MainWindow::handleCommand(Command command)
{
    const auto site = selectedDomain();
    switch (command) {
    case Command::refresh:
        loadDomains();
        ApacheStatusMonitor::shared().refreshNow();
        break;
    case Command::reloadConfig:
        reloadConfig(false);
        break;
    case Command::restartApache:
        reloadConfig(true);
        break;
    case Command::auditHosts:
        auditHosts();
        break;
    case Command::openInBrowser:
        if (site)
            openInBrowser(*site);
        break;
    case Command::openInFinder:
        if (site)
            ignoringFailure("a folder that cannot be shown leaves nothing behind",
                            [&] { Opener::shared().openFolder(site->path); });
        break;
    case Command::openInTerminal:
        if (site && !site->isFolderMissing())
            TerminalLauncher::open(site->path);
        break;
    case Command::removeDomain:
        if (site)
            confirmAndDelete(*site);
        break;
    case Command::addDomain:
        openNewSite();
        break;
    case Command::editDomain:
        if (site)
            openEditSite(*site);
        break;
    case Command::checkSetup: {
        auto* wizard = new SetupWizardSheet(
            this, {.createFirstSite = [] { CommandBus::shared().post(Command::addDomain); },
                   .reviewExistingSites =
                       [this] {
                           auto* import = new ImportSitesSheet(
                               m_domains, std::nullopt, [this](const auto&) { loadDomains(); }, this);
                           import->setAttribute(Qt::WA_DeleteOnClose);
                           import->open();
                       }});
        wizard->setAttribute(Qt::WA_DeleteOnClose);
        wizard->open();
        break;
    }
    default:
        // The forms, drives, dumps and backups come with their own windows.
        break;
    }
}

void MainWindow::openInBrowser(const Domain& site)
{
    const QUrl url((site.sslEnabled ? QStringLiteral("https://") : QStringLiteral("http://")) + site.name,
                   QUrl::StrictMode);
    if (!url.isValid())
        return;
    RecentLinks::record(url);
    ignoringFailure("a browser that cannot start is not reported", [&] { Opener::shared().openURL(url); });
}

void MainWindow::showFailure(const QString& message)
{
    m_dialogs->fail(message);
}

QCoro::Task<> MainWindow::reloadConfig(bool announceRestart)
{
    QPointer<MainWindow> self(this);
    if (announceRestart) {
        m_restarting = true;
        refreshDetail();
    }
    const SaveOutcome outcome = co_await m_saves.save({.reportCertificate = false});
    if (!self)
        co_return;
    m_restarting = false;
    if (outcome.restartOutput)
        ApacheStatusMonitor::shared().recordRestartFailure(*outcome.restartOutput);
    else if (outcome.failure)
        showFailure(*outcome.failure);
    else if (outcome.notLive)
        showFailure(*outcome.notLive);
    else {
        ApacheStatusMonitor::shared().recordReload();
        if (announceRestart) {
            QAccessibleEvent event(this, QAccessible::Alert);
            QAccessible::updateAccessibility(&event);
        }
    }
    loadDomains();
}

QCoro::Task<> MainWindow::confirmAndDelete(Domain site)
{
    QPointer<MainWindow> self(this);
    const auto records = OffloadRecordStore::shared().records();
    if (records.contains(site.name)) {
        co_await m_dialogs->ask({.title = QStringLiteral("Delete ") + site.name + QStringLiteral("?"),
                                 .message = site.name
                                            + QStringLiteral(" is offloaded to an external drive. Restore it "
                                                             "first, or use Mark as Restored if the drive "
                                                             "is gone."),
                                 .buttons = {{QStringLiteral("Cancel"), Alert::Button::Role::cancel}}});
        co_return;
    }
    const int answer = co_await m_dialogs->ask(
        {.title = QStringLiteral("Delete ") + site.name + QStringLiteral("?"),
         .message = QStringLiteral("Removes the vhost, hosts entry and the site's PHP settings, and drops it from the "
                                   "SSL certificate. Files in ")
                    + site.path + QStringLiteral(" and its database are not deleted."),
         .buttons = {{QStringLiteral("Delete Site and Disable Vhost"), Alert::Button::Role::destructive},
                     {QStringLiteral("Cancel"), Alert::Button::Role::cancel}}});
    if (!self || answer != 0)
        co_return;
    const SaveOutcome outcome = co_await deleteSite(
        &m_saves, site, records,
        {.setPinned = [](const QString& name, bool pinned) { PinnedSites::shared().set(name, pinned); },
         .deleteMail = [](const QString& name) { MailpitManager::shared().deleteMessages(name); }});
    if (!self)
        co_return;
    report(outcome);
    loadDomains();
}

QCoro::Task<> MainWindow::auditHosts()
{
    QPointer<MainWindow> self(this);
    const QList<Domain> sites = m_domains;
    try {
        co_await background([sites] { ConfigFileManager::shared().resetHostsFile(sites); });
        if (self)
            loadDomains();
    } catch (const std::exception& failure) {
        if (self)
            showFailure(messageOf(failure));
    }
}

void MainWindow::report(const SaveOutcome& outcome)
{
    if (outcome.restartOutput)
        ApacheStatusMonitor::shared().recordRestartFailure(*outcome.restartOutput);
    else if (outcome.failure)
        showFailure(*outcome.failure);
    else if (outcome.notLive)
        showFailure(*outcome.notLive);
    else
        ApacheStatusMonitor::shared().recordReload();
}

QSet<QString> MainWindow::offloadedNames() const
{
    const auto records = OffloadRecordStore::shared().records();
    return {records.keyBegin(), records.keyEnd()};
}

void MainWindow::showSite(const Domain& site)
{
    const bool another = !m_detailPane->site() || m_detailPane->site()->name != site.name;
    m_detailPane->present(site, m_domains);
    if (another)
        m_detailPane->setLogPane(new LogPane(site, LogFollower::Setting::live(site)));
    else if (auto* logs = m_detailPane->findChild<LogPane*>())
        logs->siteChanged(site);
}

void MainWindow::connectDetailPane()
{
    SiteDetailPane* pane = m_detailPane;
    const auto shown = [this] { return selectedDomain(); };
    connect(pane, &SiteDetailPane::siteEdited, this, [this](const Domain& edited) { saveEdit(edited); });
    connect(pane, &SiteDetailPane::configRevertRequested, this, [this] { revertRejected(); });
    connect(pane, &SiteDetailPane::editRequested, this, [this] { handleCommand(Command::editDomain); });
    connect(pane, &SiteDetailPane::openBrowserRequested, this, [this] { handleCommand(Command::openInBrowser); });
    connect(pane, &SiteDetailPane::openFinderRequested, this, [this] { handleCommand(Command::openInFinder); });
    connect(pane, &SiteDetailPane::openTerminalRequested, this, [this] { handleCommand(Command::openInTerminal); });
    connect(pane, &SiteDetailPane::deleteRequested, this, [this, shown] {
        if (const auto site = shown())
            confirmAndDelete(*site);
    });
    const auto offload = [this, shown](OffloadMode mode) {
        if (const auto site = shown())
            startOffload(this, *m_dialogs, *site, mode, [this] { loadDomains(); });
    };
    connect(pane, &SiteDetailPane::offloadRequested, this, [offload] { offload(OffloadMode::external); });
    connect(pane, &SiteDetailPane::archiveRequested, this, [offload] { offload(OffloadMode::archive); });
    connect(pane, &SiteDetailPane::renameFolderRequested, this, [this](const QString& folder) {
        auto* sheet = new RenameFolderSheet(this, {.folder = folder}, FolderRenameFlow::Services::live());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(sheet, &RenameFolderSheet::ended, this, [this](const QString& from, const QString& to) {
            m_sizes->relocate(from, to);
            ApacheStatusMonitor::shared().recordReload();
            loadDomains();
        });
        sheet->open();
    });
    connect(pane, &SiteDetailPane::regenerateCertificateRequested, this,
            [this] { regenerateCertificate(m_dialogs, CertificateRenewal::live()); });
    connect(pane, &SiteDetailPane::revealFolderRequested, this, [](const QString& folder) {
        ignoringFailure("a folder that cannot be shown leaves nothing behind",
                        [&] { Opener::shared().openFolder(folder); });
    });
    connect(pane, &SiteDetailPane::revealCertificatesRequested, this, [] {
        ignoringFailure("a folder that cannot be shown leaves nothing behind",
                        [] { Opener::shared().openFolder(ConfigStore::shared().sslDirectory()); });
    });
}

QCoro::Task<> MainWindow::saveEdit(Domain edited)
{
    QPointer<MainWindow> self(this);
    const auto original = std::find_if(m_domains.cbegin(), m_domains.cend(),
                                       [&](const Domain& site) { return site.name == edited.name; });
    if (original == m_domains.cend())
        co_return;
    const Domain before = *original;
    const auto outcome = co_await editSite(&m_saves, m_domains, before, edited, [](const QString&, const QString&) {});
    if (!self || !outcome)
        co_return;
    report(*outcome);
    loadDomains();
    showRejection({.original = before, .site = edited}, *outcome);
}

void MainWindow::showRejection(SiteChangeRequest change, const SaveOutcome& outcome)
{
    if (!outcome.restartOutput || m_selectedName != change.site.name)
        return;
    m_rejectedChange = std::move(change);
    m_detailPane->showConfigError({configErrorMessage(*outcome.restartOutput), *outcome.restartOutput});
}

QCoro::Task<> MainWindow::revertRejected()
{
    QPointer<MainWindow> self(this);
    if (!m_rejectedChange)
        co_return;
    const SiteChangeRequest change = *std::exchange(m_rejectedChange, std::nullopt);
    const SaveOutcome outcome = co_await m_saves.save(undoSiteChange(change));
    if (!self)
        co_return;
    report(outcome);
    loadDomains();
    if (change.original && m_selectedName == change.site.name)
        select(change.original->name);
}

void MainWindow::openNewSite()
{
    auto* sheet = new NewSiteSheet(this, m_domains, NewSiteSheet::Services::live());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &NewSiteSheet::added, this,
            [this](const Domain& site, const std::optional<SiteEnvironment>& environment) {
                applySiteChange({.site = site, .environment = environment});
            });
    sheet->open();
}

void MainWindow::openEditSite(const Domain& site)
{
    EnvironmentStore::shared().reload();
    const SiteEditCheck check{.original = site,
                              .existing = m_domains,
                              .unmanaged = m_unmanaged,
                              .offloaded = offloadedNames().contains(site.name)};
    auto* sheet =
        new EditSiteSheet(this, check, EnvironmentStore::shared().environment(site.name), PHPSectionServices::live());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &EditSiteSheet::saved, this,
            [this](const Domain& original, const Domain& edited, const std::optional<SiteEnvironment>& environment) {
                applySiteChange({.original = original, .site = edited, .environment = environment});
            });
    sheet->open();
}

QCoro::Task<> MainWindow::applySiteChange(SiteChangeRequest request)
{
    QPointer<MainWindow> self(this);
    const bool wasSelected = !request.original || m_selectedName == request.original->name;
    const SiteChangeResult result = co_await saveSiteChange(&m_saves, request, SiteChangeServices::live());
    if (!self)
        co_return;
    if (result.outcome)
        report(*result.outcome);
    if (result.message)
        showFailure(*result.message);
    loadDomains();
    if (wasSelected)
        select(request.site.name);
    if (result.outcome)
        showRejection(request, *result.outcome);
}

void MainWindow::showMail()
{
    EnvironmentStore::shared().reload();
    QStringList withPHP = EnvironmentStore::shared().all().keys();
    QSet<QString> known = offloadedNames();
    for (const Domain& site : m_domains)
        known.insert(site.name);
    withPHP.sort();
    m_mailPane->present(withPHP, known);
    m_mailPane->reload();
}

void MainWindow::refreshMailBadge()
{
    const MailCatcherModel& mail = MailCatcherModel::shared();
    const int unread = ConfigStore::shared().config().mailCatcherEnabled() ? mail.unread() : 0;
    const Theme theme = Look::shared().theme();
    m_mailButton->setIcon(
        badged(Icons::icon(u"envelope", theme.primaryText(), theme.textMuted()), unread, theme.statusError()));
    m_mailButton->setAccessibleDescription(QString::number(unread) + QStringLiteral(" unread"));
}

QList<MissingSite> MainWindow::missingNow() const
{
    QList<MissingSite> missing;
    for (const MissingSite& site : SiteHealthCheck::missingSites(m_domains))
        if (!m_ignoredMissing.contains(site.name))
            missing.append(site);
    return missing;
}

QCoro::Task<> MainWindow::repairMissing(SiteHealthPlan::Decisions decisions)
{
    QPointer<MainWindow> self(this);
    for (const MissingSite& site : decisions.ignore)
        m_ignoredMissing.insert(site.name);
    if (decisions.remove.isEmpty() && decisions.relocate.isEmpty())
        co_return;
    QSet<QString> removed;
    for (const MissingSite& site : decisions.remove)
        removed.insert(site.name);
    const SaveOutcome outcome = co_await m_saves.save(
        {.apply =
             [removed, relocate = decisions.relocate](QList<Domain> domains) {
                 domains.removeIf([&](const Domain& site) { return removed.contains(site.name); });
                 for (Domain& site : domains)
                     if (relocate.contains(site.name))
                         site.path = relocate.value(site.name);
                 return domains;
             },
         .authoritative = !removed.isEmpty()});
    if (!self)
        co_return;
    report(outcome);
    loadDomains();
}
