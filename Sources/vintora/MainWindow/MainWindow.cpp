#include "vintora/MainWindow/MainWindow.h"

#include "VintoraCore/Databases/MainRunLoop.h"
#include "VintoraCore/Offload/OffloadManager.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Records/OffloadRecordStore.h"
#include "VintoraCore/Sites/ApacheStatusMonitor.h"
#include "VintoraCore/Sites/MultisiteDetector.h"
#include "VintoraCore/Sites/SiteHealthCheck.h"
#include "VintoraCore/Sites/SiteImport.h"
#include "VintoraCore/Support/BrewManager.h"
#include "vintora/Controls/Badge.h"
#include "vintora/Controls/FilterChip.h"
#include "vintora/Controls/Spinner.h"
#include "vintora/Controls/WindowDialogs.h"
#include "vintora/MainWindow/EmptyState.h"
#include "vintora/MainWindow/RowMenus.h"
#include "vintora/MainWindow/SidebarDelegate.h"
#include "vintora/MainWindow/SidebarModel.h"
#include "vintora/MainWindow/SizeProgressBar.h"
#include "vintora/Models/SidebarEntries.h"
#include "vintora/Models/SidebarRows.h"
#include "vintora/Models/ToolbarLooks.h"
#include "vintora/Status/ApacheFailureBanner.h"
#include "vintora/Status/ApacheStatusChip.h"
#include "vintora/Theme/AppDefaults.h"
#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Layout.h"
#include "vintora/Theme/Look.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString collapsedGroupsKey = QStringLiteral("collapsedMultisiteGroups");
// Plain points, as the window's own minimum.
constexpr int detailMinimum = 440;
constexpr int inspectorMinimum = 280;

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

// `folderMissing`: as found when the list was read.
QStandardItem* siteItem(const Domain& site, bool offloaded, bool folderMissing, bool indented = false)
{
    auto* item = new QStandardItem(site.name);
    item->setData(SidebarDelegate::site, SidebarDelegate::kindRole);
    item->setData(site.displayPath(), SidebarDelegate::pathRole);
    item->setData(site.sslEnabled, SidebarDelegate::sslRole);
    item->setData(site.name, SidebarDelegate::siteNameRole);
    item->setData(indented, SidebarDelegate::indentedRole);
    const bool missing = !offloaded && folderMissing;
    item->setData(missing, SidebarDelegate::missingRole);
    item->setData(offloaded, SidebarDelegate::offloadedRole);
    item->setData(missing     ? QStringLiteral("Missing folder")
                  : offloaded ? QStringLiteral("Offloaded")
                              : QStringLiteral("Online"),
                  Qt::AccessibleDescriptionRole);
    item->setData(site.path, SidebarDelegate::fullPathRole);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    SidebarModel::setSizeSource(*item, {.sites = {site}});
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

MainWindow::MainWindow(SiteListModel& sites, QWidget* parent)
    : QMainWindow(parent)
    , m_sites(sites)
    , m_dialogs(new WindowDialogs(this))
{
    setWindowTitle(QStringLiteral("Vintora"));
    setMinimumSize(780, 540);
    m_splitter = new QSplitter(this);
    m_splitter->addWidget(buildSidebar());
    m_splitter->addWidget(buildDetail());
    m_inspector = new QWidget;
    m_inspector->setMinimumWidth(inspectorMinimum);
    m_inspector->setMaximumWidth(420);
    m_inspector->setVisible(false);
    m_splitter->addWidget(m_inspector);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setSizes({340, 740, 320});
    m_central = new QStackedWidget;
    m_central->addWidget(m_splitter);
    setCentralWidget(m_central);
    buildToolbar();
    connect(&sites, &SiteListModel::changed, this, &MainWindow::showList);
    connect(&CommandBus::shared(), &CommandBus::posted, this, &MainWindow::carryOutPendingCommand);
    connect(&ApacheStatusMonitor::shared(), &ApacheStatusMonitor::changed, this, &MainWindow::refreshDetail);
    connect(&OffloadManager::shared(), &OffloadManager::activeTaskChanged, this, &MainWindow::refreshToolbar);
    Look::shared().watch(this, [this] { restyle(); });
    showList();
}

MainWindow::~MainWindow() = default;

void MainWindow::showGate(QWidget* gate)
{
    m_central->addWidget(gate);
    m_central->setCurrentWidget(gate);
    m_toolbar->setVisible(false);
}

void MainWindow::showContent()
{
    for (int i = m_central->count() - 1; i > 0; --i) {
        QWidget* gate = m_central->widget(i);
        m_central->removeWidget(gate);
        gate->deleteLater();
    }
    m_central->setCurrentWidget(m_splitter);
    m_toolbar->setVisible(true);
    carryOutPendingCommand();
}

void MainWindow::carryOutPendingCommand()
{
    // While the terms are shown, a command waits: accepting them drops it.
    if (m_central->currentWidget() != m_splitter)
        return;
    if (const auto command = CommandBus::shared().take())
        emit commanded(*command);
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
    remPadding(chips, 12, Qt::LeftEdge | Qt::RightEdge);
    remPadding(chips, 4, Qt::TopEdge | Qt::BottomEdge);
    chips->addWidget(m_sslChip);
    chips->addStretch();

    m_model = new SidebarModel(this);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("sidebar"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SidebarDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(false);
    m_list->setAccessibleName(QStringLiteral("Sites"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The site chosen is the row highlighted. The view also moves its current row by itself, without highlighting
    // it, as when the rows change under a click on a group: that row is not chosen.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection& now) {
        if (now.indexes().isEmpty())
            return;
        const QString name = now.indexes().first().data(SidebarDelegate::siteNameRole).toString();
        if (!name.isEmpty() && name != m_selectedName) {
            m_selectedName = name;
            // Choosing a site shows that site, also when the caught mail was shown.
            if (m_showingMail) {
                m_showingMail = false;
                refreshToolbar();
                emit mailShownChanged(false);
            }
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

    auto* empty = new EmptyState(QStringLiteral("server.rack"), QStringLiteral("No Local Sites"),
                                 QStringLiteral("Add a virtual host to get started."), QStringLiteral("New Site…"));
    connect(empty, &EmptyState::actionClicked, this, [this] { emit commanded(Command::addDomain); });
    // Not knowing the sites is not having none: the window says why, and offers no new site to write over them.
    m_unreadableState = new EmptyState(QStringLiteral("exclamationmark.triangle"),
                                       QStringLiteral("The Sites Cannot Be Read"), {}, QStringLiteral("Try Again"));
    m_unreadableState->setActionSymbol(QStringLiteral("arrow.clockwise"));
    connect(m_unreadableState, &EmptyState::actionClicked, this, [this] { emit commanded(Command::refresh); });

    auto* listPage = new QWidget;
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    remPadding(listLayout, 8, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    listLayout->addWidget(m_search);
    listLayout->addLayout(chips);
    listLayout->addWidget(m_list, 1);
    listLayout->addWidget(buildDumpStatus());
    m_sizeBar = new SizeProgressBar;
    listLayout->addWidget(m_sizeBar);

    m_sidebarStack = new QStackedWidget;
    m_sidebarStack->addWidget(empty);
    m_sidebarStack->addWidget(listPage);
    m_sidebarStack->addWidget(m_unreadableState);
    layout->addWidget(m_sidebarStack);
    return sidebar;
}

QWidget* MainWindow::buildDumpStatus()
{
    m_dumpStatus = new QWidget;
    auto* layout = new QHBoxLayout(m_dumpStatus);
    remPadding(layout, 8);
    remSpacing(layout, 6);
    layout->addWidget(new Spinner);
    m_dumpText = plainLabel();
    layout->addWidget(m_dumpText, 1);
    Look::shared().watch(m_dumpText,
                         [text = m_dumpText] { text->setFont(Look::shared().font({.style = TextStyle::caption})); });
    m_dumpStatus->setVisible(false);
    return m_dumpStatus;
}

void MainWindow::setDatabaseStatus(const std::optional<QString>& status)
{
    m_dumpStatus->setVisible(status.has_value());
    m_dumpText->setText(status.value_or(QString()));
}

void MainWindow::setRestarting(bool restarting)
{
    m_restarting = restarting;
    refreshDetail();
}

QWidget* MainWindow::buildDetail()
{
    auto* detail = new QWidget;
    m_detailColumn = detail;
    detail->setMinimumWidth(detailMinimum);
    auto* layout = new QVBoxLayout(detail);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_banners = new QVBoxLayout;
    m_banners->setSpacing(0);
    m_banner = new ApacheFailureBanner;
    m_banner->setVisible(false);
    ApacheStatusMonitor& monitor = ApacheStatusMonitor::shared();
    connect(m_banner, &ApacheFailureBanner::recheckRequested, &monitor, &ApacheStatusMonitor::refreshDiagnosis);
    connect(m_banner, &ApacheFailureBanner::dismissRequested, &monitor, &ApacheStatusMonitor::dismissFailure);
    connect(m_banner, &ApacheFailureBanner::resolveRequested, this, &MainWindow::repairRequested);
    m_banners->addWidget(m_banner);
    layout->addLayout(m_banners);

    auto* site = new QWidget;
    auto* siteLayout = new QVBoxLayout(site);
    remPadding(siteLayout, 24);
    m_detailName = plainLabel();
    m_detailPath = plainLabel();
    m_detailPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    siteLayout->addWidget(m_detailName);
    siteLayout->addWidget(m_detailPath);
    siteLayout->addStretch();

    m_detailStack = new QStackedWidget;
    m_detailStack->addWidget(buildPlaceholder());
    m_detailStack->addWidget(site);
    m_detailStack->addWidget(new QWidget);
    layout->addWidget(m_detailStack, 1);
    return detail;
}

QWidget* MainWindow::buildPlaceholder()
{
    auto* placeholder =
        new EmptyState(QStringLiteral("sidebar.left"), QStringLiteral("Select a Site"),
                       QStringLiteral("Pick a domain from the sidebar to see its config, logs, and SSL state."),
                       QStringLiteral("New Site…"));
    connect(placeholder, &EmptyState::actionClicked, this, [this] { emit commanded(Command::addDomain); });
    return placeholder;
}

void MainWindow::setDetailPane(QWidget* pane)
{
    // The stand-in goes with its labels.
    m_detailName = nullptr;
    m_detailPath = nullptr;
    QWidget* old = m_detailStack->widget(1);
    m_detailStack->insertWidget(1, pane);
    m_detailStack->removeWidget(old);
    old->deleteLater();
    refreshDetail();
}

void MainWindow::setMailPane(QWidget* pane)
{
    QWidget* old = m_detailStack->widget(2);
    m_detailStack->insertWidget(2, pane);
    m_detailStack->removeWidget(old);
    old->deleteLater();
    refreshDetail();
}

void MainWindow::setInspector(QWidget* inspector)
{
    const int index = m_splitter->indexOf(m_inspector);
    inspector->setMinimumWidth(inspectorMinimum);
    inspector->setMaximumWidth(420);
    inspector->setVisible(m_inspectorShown && selectedDomain());
    m_splitter->replaceWidget(index, inspector);
    m_inspector->deleteLater();
    m_inspector = inspector;
}

void MainWindow::setSizes(SiteSizeStore& sizes)
{
    m_model->setSizes(&sizes);
    const auto show = [this, &sizes] {
        m_model->sizesChanged();
        m_sizeBar->setProgress(sizes.progress());
        // A measurement that runs is not started again from here.
        m_recalculate->setEnabled(!sizes.progress());
    };
    connect(&sizes, &SiteSizeStore::changed, this, show);
    show();
}

void MainWindow::setSetupBanner(QWidget* banner)
{
    m_banners->insertWidget(0, banner);
}

void MainWindow::setUnreadMail(int unread)
{
    m_unreadMail = unread;
    refreshToolbar();
}

void MainWindow::setInspectorShown(bool shown)
{
    if (shown == m_inspectorShown)
        return;
    m_inspectorShown = shown;
    refreshDetail();
    emit inspectorShownChanged(shown);
}

void MainWindow::toggleMail()
{
    m_showingMail = !m_showingMail;
    refreshDetail();
    refreshToolbar();
    emit mailShownChanged(m_showingMail);
}

void MainWindow::buildToolbar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Main"));
    m_toolbar = bar;
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* chip = new ApacheStatusChip(ApacheStatusMonitor::shared(), *m_dialogs);
    toolbarSized(chip);
    bar->addWidget(chip);

    m_taskItem = new QWidget;
    auto* task = new QHBoxLayout(m_taskItem);
    task->setContentsMargins(12, 0, 0, 0);
    task->setSpacing(6);
    task->addWidget(new Spinner);
    m_taskLabel = plainLabel();
    task->addWidget(m_taskLabel);
    toolbarSized(m_taskItem);
    // The toolbar shows and hides the action that holds a widget, not the widget itself.
    m_taskAction = bar->addWidget(m_taskItem);

    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    const auto button = [bar](const QString& text, const QString& help) {
        auto* b = new QToolButton;
        b->setText(text);
        b->setToolTip(help.toHtmlEscaped());
        b->setAccessibleName(text);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toolbarSized(b);
        bar->addWidget(b);
        return b;
    };
    m_mailButton = button(QStringLiteral("Mail"), QStringLiteral("Show caught mail"));
    connect(m_mailButton, &QToolButton::clicked, this, &MainWindow::toggleMail);
    // No Command-N here: the menu item holds it.
    QToolButton* add = button(QStringLiteral("New Site"), QStringLiteral("Add a new site (⌘N)"));
    add->setObjectName(QStringLiteral("plus"));
    connect(add, &QToolButton::clicked, this, [this] { emit commanded(Command::addDomain); });
    QToolButton* reload =
        button(QStringLiteral("Reload Config"), QStringLiteral("Write vhosts and reload Apache (⌘R)"));
    reload->setObjectName(QStringLiteral("arrow.clockwise"));
    connect(reload, &QToolButton::clicked, this, [this] { emit commanded(Command::reloadConfig); });
    m_restartButton = button(QStringLiteral("Restart Apache"), QStringLiteral("Full Apache restart (⇧⌘R)"));
    m_restartButton->setObjectName(QStringLiteral("bolt.horizontal"));
    connect(m_restartButton, &QToolButton::clicked, this, [this] { emit commanded(Command::restartApache); });
    QToolButton* more =
        button(QStringLiteral("More"), QStringLiteral("Refresh, sizes, hosts audit, setup check, backup and restore"));
    more->setObjectName(QStringLiteral("ellipsis.circle"));
    more->setPopupMode(QToolButton::InstantPopup);
    m_moreButton = more;
    auto* menu = new QMenu(more);
    MainRunLoop::holdWhileOpen(*menu);
    const auto item = [this, menu](const QString& symbol, const QString& title, Command command) {
        QAction* action = menu->addAction(title, this, [this, command] { emit commanded(command); });
        action->setObjectName(symbol);
        return action;
    };
    item(QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Refresh"), Command::refresh);
    m_recalculate =
        item(QStringLiteral("internaldrive"), QStringLiteral("Recalculate Sizes"), Command::recalculateSizes);
    item(QStringLiteral("checkmark.shield"), QStringLiteral("Audit Hosts File"), Command::auditHosts);
    item(QStringLiteral("wand.and.stars"), QStringLiteral("Check Setup…"), Command::checkSetup);
    menu->addSeparator();
    item(QStringLiteral("square.and.arrow.down"), QStringLiteral("Restore from Backup…"), Command::restoreBackup);
    item(QStringLiteral("square.and.arrow.up"), QStringLiteral("Backup Configuration…"), Command::backup);
    more->setMenu(menu);
    refreshToolbar();
}

void MainWindow::refreshToolbar()
{
    const auto task = OffloadManager::shared().activeTask();
    m_taskAction->setVisible(task.has_value());
    if (task)
        m_taskLabel->setText(task->operation + QLatin1Char(' ') + task->domainName);
    const MailButtonLook look =
        mailButtonLook(ConfigStore::shared().config().mailCatcherEnabled(), m_unreadMail, m_showingMail);
    const Theme theme = Look::shared().theme();
    m_mailButton->setIcon(
        badged(Icons::icon(look.symbol, theme.primaryText(), theme.textMuted()), look.badge, theme.statusError()));
    m_mailButton->setToolTip(look.help.toHtmlEscaped());
    m_mailButton->setAccessibleDescription(look.accessibleValue);
}

void MainWindow::restyle()
{
    Look& look = Look::shared();
    const Theme theme = look.theme();
    if (m_detailName) {
        m_detailName->setFont(look.font({.style = TextStyle::title2, .weight = QFont::DemiBold}));
        m_detailPath->setFont(look.font({.style = TextStyle::callout, .monospaced = true}));
    }
    m_search->setFont(look.font({}));
    for (QAction* a : findChildren<QAction*>()) {
        if (Icons::exists(a->objectName()))
            a->setIcon(Icons::icon(a->objectName(), theme.primaryText(), theme.textMuted()));
    }
    // The toolbar keeps the system size at every text scale.
    for (QToolButton* b : findChildren<QToolButton*>()) {
        if (Icons::exists(b->objectName()))
            b->setIcon(Icons::icon(b->objectName(), theme.primaryText(), theme.textMuted()));
    }
    // A pull-down's arrow follows its label, as on a Mac, rather than sitting under its corner. Styled, the button
    // no longer takes its text's colour from the palette as it changes.
    m_moreButton->setStyleSheet(QStringLiteral("QToolButton { padding-right: 14px; color: %1; }"
                                               "QToolButton::menu-indicator { subcontrol-origin: padding;"
                                               " subcontrol-position: right center; right: 2px; }")
                                    .arg(theme.primaryText().name(QColor::HexArgb)));
    // The list shows the window's background, not a field's.
    QPalette list = m_list->palette();
    list.setColor(QPalette::Base, theme.bg());
    m_list->setPalette(list);
    m_list->doItemsLayout();
    refreshToolbar();
}

std::optional<Domain> MainWindow::selectedDomain() const
{
    return m_selectedName ? m_sites.find(*m_selectedName) : std::nullopt;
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

void MainWindow::showList()
{
    if (m_selectedName && !selectedDomain())
        m_selectedName.reset();
    listChanged();
    refreshList();
    refreshDetail();
    emit listLoaded();
    emit selectionChanged();
}

void MainWindow::listChanged()
{
    const QList<Domain>& domains = m_sites.domains();
    m_sorted = sortedByName(domains);
    // A read that finds the sites as they were, such as the one each time the app comes to the front, keeps their
    // rows: only what the rows show of the disk and the records can have changed, and that is part of their look.
    if (domains != m_rowsMadeFrom) {
        m_siteRows.clear();
        m_rowsMadeFrom = domains;
    }
}

void MainWindow::refreshList()
{
    const QSignalBlocker quiet(m_list->selectionModel());
    m_model->clear();
    const auto& unreadable = m_sites.unreadable();
    if (unreadable)
        m_unreadableState->setMessage(*unreadable);
    const bool none = m_sites.isLoaded() && domains().isEmpty() && unmanaged().isEmpty();
    m_sidebarStack->setCurrentIndex(unreadable ? 2 : none ? 0 : 1);
    const auto records = OffloadRecordStore::shared().records();
    const QList<Domain> sorted = passing(m_sorted, m_filter);
    const QList<ExistingSite> unmanaged = filteredUnmanaged(m_sites.unmanaged(), m_filter);
    if (!m_filter.query.isEmpty() && sorted.isEmpty() && unmanaged.isEmpty()) {
        m_model->appendRow(noResultsItem(m_filter.query));
        return;
    }

    // One insertion for the whole list: the view lays out its rows once.
    QList<QStandardItem*> rows;
    const QList<MultisiteGroup>& groups = m_sites.groups();
    const QSet<QUuid> synced = syncedOffloadedIDs(domains(), groups, records);
    const QSet<QString> collapsed = collapsedGroups(appDefaults().value(collapsedGroupsKey).toString());
    const auto appendSection = [&](const QList<Domain>& sites) {
        const auto item = [&](const Domain& site, bool indented) {
            const bool offloaded = synced.contains(site.id) || records.contains(site.name);
            return siteRow(site, offloaded, m_sites.missingFolders().contains(site.name), indented);
        };
        for (const SidebarEntry& entry : sidebarEntries(sites, groups)) {
            if (entry.site) {
                rows.append(item(*entry.site, false));
                continue;
            }
            const bool expanded = !collapsed.contains(entry.group->docroot);
            QStandardItem* group = groupItem(groupRowFacts(entry, synced, records), entry.group->docroot, expanded);
            SidebarModel::setSizeSource(*group, {.group = *entry.group, .sites = entry.members});
            rows.append(group);
            if (expanded) {
                for (const Domain& member : entry.members)
                    rows.append(item(member, true));
            }
        }
    };
    const QList<Domain> pinned = pinnedOf(sorted);
    if (!pinned.isEmpty()) {
        rows.append(headerItem(QStringLiteral("Pinned")));
        appendSection(pinned);
        rows.append(headerItem(QStringLiteral("Sites")));
    }
    appendSection(activeOf(sorted));
    if (!unmanaged.isEmpty()) {
        rows.append(headerItem(QStringLiteral("Not managed")));
        for (const ExistingSite& site : unmanaged)
            rows.append(unmanagedItem(site, ExistingSites::managedSite(site, domains())));
    }
    if (!rows.isEmpty())
        m_model->invisibleRootItem()->appendRows(rows);
    if (m_selectedName)
        select(*m_selectedName);
}

QStandardItem* MainWindow::siteRow(const Domain& site, bool offloaded, bool folderMissing, bool indented)
{
    std::unique_ptr<QStandardItem>& made =
        m_siteRows[site.name][(offloaded ? 1 : 0) | (folderMissing ? 2 : 0) | (indented ? 4 : 0)];
    if (!made)
        made.reset(siteItem(site, offloaded, folderMissing, indented));
    return made->clone();
}

void MainWindow::showSiteMenu(const QString& name, const QPoint& at)
{
    const auto found = m_sites.find(name);
    if (!found)
        return;
    const Domain site = *found;
    QMenu menu;
    MainRunLoop::holdWhileOpen(menu);
    fillSiteMenu(menu, site, OffloadRecordStore::shared().records().contains(site.name),
                 {.togglePin = [this, name] { togglePin(name); },
                  .edit = [this, site] { emit editRequested(site); },
                  .remove = [this, site] { emit removeRequested(site); }});
    menu.exec(m_list->viewport()->mapToGlobal(at));
}

void MainWindow::togglePin(const QString& name)
{
    if (const auto site = m_sites.find(name))
        emit pinRequested(name, !site->pinned);
}

void MainWindow::showUnmanagedMenu(const QString& id, const QPoint& at)
{
    const QList<ExistingSite>& unmanaged = m_sites.unmanaged();
    const auto found =
        std::find_if(unmanaged.cbegin(), unmanaged.cend(), [&](const ExistingSite& s) { return s.id() == id; });
    if (found == unmanaged.cend())
        return;
    const ExistingSite site = *found;
    std::function<void()> import;
    if (!SiteImport::problem(site, domains(), SiteImport::PHPSupport::current()))
        import = [this, name = site.name] { emit importRequested(name); };
    QMenu menu;
    MainRunLoop::holdWhileOpen(menu);
    fillUnmanagedMenu(menu, site, std::move(import));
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
    m_detailStack->setCurrentIndex(m_showingMail ? 2 : site ? 1 : 0);
    const bool inspecting = m_inspectorShown && site && !m_showingMail;
    // The inspector is part of the detail's width: beside it the site takes what is left, so that both fit in the
    // window's smallest width and the site's buttons come down to their icons rather than squeezing the inspector.
    m_detailColumn->setMinimumWidth(inspecting ? detailMinimum - inspectorMinimum : detailMinimum);
    m_inspector->setVisible(inspecting);
    if (site && m_detailName) {
        m_detailName->setText(site->name);
        m_detailPath->setText(site->path);
    }
    const auto& failure = ApacheStatusMonitor::shared().configFailure();
    if (failure)
        m_banner->present(*failure, !SiteHealthCheck::missingSites(domains()).isEmpty());
    else
        m_banner->hide();
    m_restartButton->setText(m_restarting ? QStringLiteral("Restarting…") : QStringLiteral("Restart Apache"));
    m_restartButton->setEnabled(!m_restarting);
}
