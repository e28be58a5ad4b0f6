/*
 * Shows one site in a scrolling pane, from the banners at the top to the logs at the end. present
 * stores the site and the domain list; redraw works out the widgets from the stored site and the
 * services and ends in restyle. Changes to the site leave as signals. SSL and relocation send an
 * edited copy through siteEdited, and the pane keeps its own site until present brings the new
 * one. m_generation ties a running size measurement to the presentation that started it.
 */
#include "vintora/Detail/SiteDetailPane.h"

#include "VintoraCore/Apache/VhostRenderer.h"
#include "VintoraCore/Databases/MainRunLoop.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Records/EnvironmentStore.h"
#include "VintoraCore/Records/OffloadRecordStore.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Support/BrewManager.h"
#include "vintora/Controls/AdaptiveButtonRow.h"
#include "vintora/Controls/WidgetParts.h"
#include "vintora/Detail/DetailTexts.h"
#include "vintora/Detail/OffloadedCard.h"
#include "vintora/Detail/SiteBanners.h"
#include "vintora/Detail/VHostHighlighter.h"
#include "vintora/Forms/FolderChooser.h"
#include "vintora/Models/SiteAddress.h"
#include "vintora/Models/SiteSizeStore.h"
#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// No icon is set here. The symbol's name is kept as the object name, and restyle finds the button
// by it and draws the icon in the colours of the theme.
QToolButton* actionButton(const QString& title, const QString& symbol, const QString& help)
{
    auto* button = new QToolButton;
    button->setText(title);
    button->setObjectName(symbol);
    // Qt shows a tooltip that looks like markup as rich text; escaped, a character such as < stays
    // itself.
    button->setToolTip(help.toHtmlEscaped());
    // remove changes the string in place, hence the copy. "Edit…" gets the accessible name "Edit".
    button->setAccessibleName(QString(title).remove(u'…'));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

// A button that shows its symbol only; its title stays its accessible name.
QToolButton* symbolButton(const QString& title, const QString& symbol, const QString& help)
{
    QToolButton* button = actionButton(title, symbol, help);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

// The icon keeps the colours of the theme at this moment. That is enough for the site menu, which
// is built again with each redraw.
QIcon menuSymbol(QStringView symbol)
{
    const Theme theme = Look::shared().theme();
    return Icons::icon(symbol, theme.primaryText(), theme.textMuted());
}

// Without help the action keeps the tooltip Qt derives from its title; without a symbol it has no
// icon.
QAction* item(QMenu* menu, const QString& title, bool enabled, const QString& help = {}, QStringView symbol = {})
{
    QAction* action = menu->addAction(title);
    if (!symbol.isEmpty())
        action->setIcon(menuSymbol(symbol));
    action->setEnabled(enabled);
    if (!help.isEmpty())
        action->setToolTip(help);
    return action;
}

} // namespace

// Builds the menu but connects nothing. The fixed entries carry an object name and the templates
// carry their id as data; the handler in redraw tells them apart by these, so a new entry needs
// one or the other to have an effect.
QMenu* siteMoreMenu(const QList<SiteTemplate>& templates, bool isOffloaded, bool supportsFPM, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    MainRunLoop::holdWhileOpen(*menu);
    // A QMenu shows no tooltips unless told to, and a submenu needs the setting for itself.
    menu->setToolTipsVisible(true);
    QMenu* apply = menu->addMenu(menuSymbol(u"wand.and.stars"), QStringLiteral("Apply Template…"));
    apply->setToolTipsVisible(true);
    apply->setEnabled(!isOffloaded);
    // The entry that opens a submenu is the submenu's menuAction, so its tooltip belongs there.
    apply->menuAction()->setToolTip(
        isOffloaded ? QStringLiteral("Restore this site from the external drive before applying a template.")
                    : QStringLiteral("Add starter files, PHP and a database to this site. Nothing existing is "
                                     "overwritten."));
    for (const SiteTemplate& siteTemplate : templates) {
        // A template without PHP can always be applied, one with PHP only where per-site PHP is
        // supported. Where it is not, the entry stays visible but disabled, and its tooltip gives
        // the reason in place of the summary.
        const bool possible = !siteTemplate.usesPHP() || supportsFPM;
        // Qt takes a single & in a menu title as the mark of a shortcut letter, so "A & B" has to
        // be written "A && B" to show its ampersand.
        QAction* action =
            item(apply, QString(siteTemplate.title).replace(u'&', QStringLiteral("&&")), possible,
                 possible ? siteTemplate.summary : QStringLiteral("Needs per-site PHP, which needs Homebrew Apache."));
        action->setData(siteTemplate.id);
    }
    menu->addSeparator();
    item(menu, QStringLiteral("Copy URL"), true, {}, u"link")->setObjectName(QStringLiteral("copyURL"));
    menu->addSeparator();
    item(menu, QStringLiteral("Dump Database"), true, {}, u"cylinder.split.1x2")->setObjectName(QStringLiteral("dump"));
    item(menu, QStringLiteral("Import Database…"), true, {}, u"square.and.arrow.down.on.square")
        ->setObjectName(QStringLiteral("import"));
    menu->addSeparator();
    // Offload, Archive and Delete are closed to an offloaded site, while the address and the two
    // database entries stay open to it.
    item(menu, QStringLiteral("Offload to External…"), !isOffloaded, {}, u"externaldrive.badge.timemachine")
        ->setObjectName(QStringLiteral("offload"));
    item(menu, QStringLiteral("Archive…"), !isOffloaded,
         isOffloaded ? QStringLiteral("Restore this site from the external drive before offloading or archiving it.")
                     : QString(),
         u"archivebox")
        ->setObjectName(QStringLiteral("archive"));
    menu->addSeparator();
    item(menu, QStringLiteral("Delete Site…"), !isOffloaded,
         isOffloaded ? QStringLiteral("Restore this site from the external drive before deleting it.") : QString(),
         u"trash")
        ->setObjectName(QStringLiteral("delete"));
    return menu;
}

// Each entry asks its store when it is called, not when the services are made, so a redraw sees
// records, settings and templates as they are then.
SiteDetailPane::Services SiteDetailPane::Services::live()
{
    return {
        .records = [] { return OffloadRecordStore::shared().records(); },
        .environment = [](const QString& site) { return EnvironmentStore::shared().environment(site); },
        .vhostConfig = [](const Domain& site) { return VhostRenderer(VhostSettings::current()).getVHostConfig(site); },
        .vhostsPath = [] { return ConfigFileManager::shared().vhostsPath(); },
        .templates = [] { return TemplateCatalog::load(); },
        .supportsFPM =
            [] { return VhostSettings::supportsFPM(ConfigStore::shared().config(), BrewManager::shared().prefix()); }};
}

// The size store is held by reference and has to outlive the pane. The widgets are built before
// the callbacks are connected, because both callbacks touch them.
SiteDetailPane::SiteDetailPane(SiteSizeStore& sizes, Services services, QWidget* parent)
    : QScrollArea(parent)
    , m_sizes(sizes)
    , m_services(std::move(services))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    build();
    // The signal does not say which site it is about, so any change redraws the shown one. Without
    // a site redraw returns at once.
    connect(&m_sizes, &SiteSizeStore::changed, this, [this] { redraw(); });
    // A shown site is drawn again, so that its status dot takes the size and the colour of the new look.
    Look::shared().watch(this, [this] { m_site ? redraw() : restyle(); });
}

// The order of the build calls is the order on the screen from top to bottom. The content gets its
// layout before setWidget hands it to the scroll area, which then owns it.
void SiteDetailPane::build()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setSpacing(16);

    buildBanner(layout);
    buildHeader(layout);
    buildActions(layout);
    buildConfig(layout);

    // An empty layout holds the place for the log widget that setLogPane brings later.
    m_logs = new QVBoxLayout;
    m_logs->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_logs);
    // Takes up the spare height, so that the parts stay together at the top.
    layout->addStretch();
    setWidget(content);
}

// The configuration banner starts hidden and appears through showConfigError. The banner for a
// missing folder is shown or hidden by redraw.
void SiteDetailPane::buildBanner(QVBoxLayout* layout)
{
    m_configBanner = new ConfigErrorBanner;
    m_configBanner->hide();
    // The error is cleared before the signal goes out. The other way round, a new error shown by a
    // receiver during the revert would be hidden again at once.
    connect(m_configBanner, &ConfigErrorBanner::revertRequested, this, [this] {
        clearConfigError();
        emit configRevertRequested();
    });
    layout->addWidget(m_configBanner);
    m_missingBanner = new MissingFolderBanner;
    connect(m_missingBanner, &MissingFolderBanner::relocateRequested, this, &SiteDetailPane::relocate);
    connect(m_missingBanner, &MissingFolderBanner::removeRequested, this, &SiteDetailPane::deleteRequested);
    layout->addWidget(m_missingBanner);
}

// The banner stays through redraws. It goes when the user reverts, or when a site of another name
// is presented.
void SiteDetailPane::showConfigError(const ConfigError& error)
{
    m_configError = error;
    m_configBanner->present(error);
    m_configBanner->show();
}

void SiteDetailPane::clearConfigError()
{
    m_configError.reset();
    m_configBanner->hide();
}

void SiteDetailPane::buildHeader(QVBoxLayout* layout)
{
    auto* nameRow = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    m_name = plainLabel();
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_aliases = plainLabel();
    m_aliases->setWordWrap(true);
    names->addWidget(m_name);
    names->addWidget(m_aliases);
    nameRow->addLayout(names, 1);
    m_sizeChip = plainLabel();
    // Matched by the #SizeChip selector in restyle; the two have to change together.
    m_sizeChip->setObjectName(QStringLiteral("SizeChip"));
    nameRow->addWidget(m_sizeChip, 0, Qt::AlignVCenter);
    layout->addLayout(nameRow);

    auto* statusRow = new QHBoxLayout;
    m_dot = new QLabel;
    m_status = plainLabel();
    m_ssl = new QCheckBox(QStringLiteral("SSL"));
    // clicked comes from the user only. The setChecked in redraw does not emit it, so drawing a
    // site never edits it.
    connect(m_ssl, &QCheckBox::clicked, this, &SiteDetailPane::setSSL);
    m_certificate = symbolButton(QStringLiteral("Certificate"), QStringLiteral("checkmark.seal"),
                                 QStringLiteral("SSL certificate actions"));
    m_certificate->setAccessibleName(QStringLiteral("Certificate actions"));
    m_certificate->setAutoRaise(true);
    // The button has no action of its own: a press opens the menu.
    m_certificate->setPopupMode(QToolButton::InstantPopup);
    auto* certificates = new QMenu(m_certificate);
    MainRunLoop::holdWhileOpen(*certificates);
    certificates->addAction(QStringLiteral("Regenerate Certificate"), this,
                            &SiteDetailPane::regenerateCertificateRequested);
    certificates->addAction(QStringLiteral("Reveal Certificate in Finder"), this,
                            &SiteDetailPane::revealCertificatesRequested);
    certificates->addSeparator();
    // Takes the same way as the switch turned off, so both send the same edit.
    certificates->addAction(QStringLiteral("Remove SSL"), this, [this] { setSSL(false); });
    m_certificate->setMenu(certificates);
    statusRow->addWidget(m_dot);
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_ssl);
    statusRow->addWidget(m_certificate);
    layout->addLayout(statusRow);
}

// Terminal and More are kept as members because redraw enables the one and gives the other its
// menu. The other buttons are reached later only by restyle, which looks them up as children.
void SiteDetailPane::buildActions(QVBoxLayout* layout)
{
    m_actions = new AdaptiveButtonRow;
    QToolButton* open =
        actionButton(QStringLiteral("Open"), QStringLiteral("globe"), QStringLiteral("Open in Browser (⌘↩)"));
    QToolButton* finder =
        actionButton(QStringLiteral("Finder"), QStringLiteral("folder"), QStringLiteral("Open in Finder (⇧⌘O)"));
    m_terminal =
        actionButton(QStringLiteral("Terminal"), QStringLiteral("terminal"), QStringLiteral("Open in Terminal (⇧⌘T)"));
    QToolButton* errorLog = actionButton(QStringLiteral("Error Log"), QStringLiteral("doc.text.magnifyingglass"),
                                         QStringLiteral("Open Apache error log in Console (⇧⌘L)"));
    // ⌘E belongs to the menu command, which opens the same sheet: two equal shortcuts would both go dead.
    QToolButton* edit =
        actionButton(QStringLiteral("Edit…"), QStringLiteral("pencil"), QStringLiteral("Edit site settings (⌘E)"));
    // The menu is missing until the first redraw, as it depends on the site.
    m_more = actionButton(QStringLiteral("More"), QStringLiteral("ellipsis"), QString());
    m_more->setPopupMode(QToolButton::InstantPopup);
    connect(open, &QToolButton::clicked, this, &SiteDetailPane::openBrowserRequested);
    connect(finder, &QToolButton::clicked, this, &SiteDetailPane::openFinderRequested);
    connect(m_terminal, &QToolButton::clicked, this, &SiteDetailPane::openTerminalRequested);
    connect(errorLog, &QToolButton::clicked, this, &SiteDetailPane::openLogsRequested);
    connect(edit, &QToolButton::clicked, this, &SiteDetailPane::editRequested);
    m_actions->addButton(open);
    m_actions->addButton(finder, true);
    m_actions->addButton(m_terminal, true);
    m_actions->addButton(errorLog, true);
    m_actions->addButton(edit);
    m_actions->addButton(m_more);
    layout->addWidget(m_actions);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    // The card brings its own live services; those given to the pane do not reach it.
    m_offloaded = new OffloadedCard(OffloadedCard::Services::live());
    connect(m_offloaded, &OffloadedCard::restoreRequested, this, &SiteDetailPane::restoreRequested);
    connect(m_offloaded, &OffloadedCard::markRestoredRequested, this, &SiteDetailPane::markRestoredRequested);
    connect(m_offloaded, &OffloadedCard::renameFolderRequested, this, &SiteDetailPane::renameFolderRequested);
    layout->addWidget(m_offloaded);
}

// The heading and the link on the right both call toggleConfig. The copy and reveal buttons sit in
// one widget, so that redraw can show or hide them together.
void SiteDetailPane::buildConfig(QVBoxLayout* layout)
{
    auto* configHeader = new QHBoxLayout;
    m_configToggle = textButton(QStringLiteral("Generated config"));
    m_configToggle->setFlat(true);
    connect(m_configToggle, &QPushButton::clicked, this, &SiteDetailPane::toggleConfig);
    configHeader->addWidget(m_configToggle);
    configHeader->addStretch();
    m_configButtons = new QWidget;
    auto* configButtons = new QHBoxLayout(m_configButtons);
    configButtons->setContentsMargins(0, 0, 0, 0);
    QToolButton* copy =
        symbolButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), QStringLiteral("Copy config to clipboard"));
    // The configuration is rendered at the click, from the stored site, and not read from the text
    // view, whose text is refreshed only while it is open.
    connect(copy, &QToolButton::clicked, this, [this] {
        if (m_site)
            QGuiApplication::clipboard()->setText(m_services.vhostConfig(*m_site));
    });
    QToolButton* reveal = symbolButton(QStringLiteral("Reveal"), QStringLiteral("folder"),
                                       QStringLiteral("Reveal vhosts file in Finder"));
    connect(reveal, &QToolButton::clicked, this,
            [this] { emit revealFolderRequested(folderOf(m_services.vhostsPath())); });
    configButtons->addWidget(copy);
    configButtons->addWidget(reveal);
    configHeader->addWidget(m_configButtons);
    m_configLink = new QPushButton;
    m_configLink->setFlat(true);
    m_configLink->setCursor(Qt::PointingHandCursor);
    connect(m_configLink, &QPushButton::clicked, this, &SiteDetailPane::toggleConfig);
    configHeader->addWidget(m_configLink);
    layout->addLayout(configHeader);
    m_config = new QTextEdit;
    m_config->setReadOnly(true);
    // A directive stays on one line, and long ones scroll sideways.
    m_config->setLineWrapMode(QTextEdit::NoWrap);
    m_config->setAcceptRichText(false);
    m_config->setAccessibleName(QStringLiteral("Generated config"));
    layout->addWidget(m_config);
}

// Redraws in any case, but measures only when something about the site differs. An SSL change on
// the shown site counts as changed and goes through measure again, yet keeps a configuration error
// on show, because the name is the same.
void SiteDetailPane::present(const Domain& site, const QList<Domain>& domains)
{
    // Has to be worked out before m_site is overwritten below.
    const bool changed = !m_site || *m_site != site;
    // A rejected configuration is told beside the change that wrote it, not beside another site.
    if (m_site && m_site->name != site.name)
        clearConfigError();
    m_site = site;
    m_domains = domains;
    redraw();
    if (changed)
        measure();
}

// The earlier log widget is taken out first; null leaves the place empty.
void SiteDetailPane::setLogPane(QWidget* logs)
{
    clearLayout(m_logs);
    if (logs)
        m_logs->addWidget(logs);
}

// Raises the generation even when nothing needs measuring, so that a measurement still running for
// an earlier presentation cannot touch the new one. A measurement starts only if the store has no
// file size for the site yet.
void SiteDetailPane::measure()
{
    const int generation = ++m_generation;
    // The measurement of the site shown before, if one runs, no longer belongs to this pane.
    m_measuring = m_site && !m_sizes.snapshot(*m_site).files;
    // Shows the measuring state before the wait begins, or the known sizes if there is nothing to
    // wait for.
    redraw();
    if (!m_measuring)
        return;
    // The lambda captures nothing on purpose: it is a temporary that is gone after this statement,
    // while the coroutine runs on. Parameters are kept in the coroutine's own frame. The pane
    // comes as a QPointer because it may be destroyed during the wait.
    [](QPointer<SiteDetailPane> pane, QCoro::Task<> measuring, int generation) -> QCoro::Task<> {
        co_await std::move(measuring);
        // If site A starts as generation 5 and site B is presented meanwhile as 6, the end of A's
        // measurement finds 5 against 6 and leaves the measuring flag to B.
        if (!pane || pane->m_generation != generation)
            co_return;
        pane->m_measuring = false;
        pane->redraw();
    }(this, m_sizes.measure(*m_site, m_domains), generation);
}

// The chooser opens in the folder above the old document root, as the root itself may be gone: for
// /Sites/shop/public it starts in /Sites/shop. The choice is sent as an edit and not stored here.
void SiteDetailPane::relocate()
{
    if (!m_site)
        return;
    // Copied, because m_site may hold another site by the time a folder is chosen.
    const QString name = m_site->name;
    chooseFolder(window(),
                 {.title = QStringLiteral("Relocate ") + name,
                  .message = QStringLiteral("Select the new document root for \"") + name + QStringLiteral("\"."),
                  .startIn = QFileInfo(m_site->path).path(),
                  .canCreateFolders = false},
                 [this, name](const QString& folder) {
                     // The list may have been read again meanwhile: the site is found by its name, not its id.
                     if (!m_site || m_site->name != name)
                         return;
                     // Copies the site as it is now, not as it was when the chooser opened, so
                     // that an edit made in between is kept.
                     Domain moved = *m_site;
                     moved.path = folder;
                     emit siteEdited(moved);
                 });
}

// Without a site, or with the value it already has, nothing is sent. The redraw then sets the
// switch back to the stored value, as a click has already flipped it on the screen.
void SiteDetailPane::setSSL(bool on)
{
    if (!m_site || m_site->sslEnabled == on)
        return redraw();
    Domain edited = *m_site;
    edited.sslEnabled = on;
    emit siteEdited(edited);
}

void SiteDetailPane::toggleConfig()
{
    m_configExpanded = !m_configExpanded;
    redraw();
}

// Can be called at any time and as often as needed: it reads the stored site and asks the services
// again. Without a site it leaves the widgets as they are.
void SiteDetailPane::redraw()
{
    if (!m_site)
        return;
    const Domain& site = *m_site;
    // Kept in a local variable because the iterator below points into it and is used again for the
    // card near the end.
    const auto records = m_services.records();
    const auto record = records.constFind(site.name);
    const bool offloaded = record != records.cend();
    const SiteState state{.offloaded = offloaded,
                          .folderMissing = site.isFolderMissing(),
                          .environment = m_services.environment(site.name)};
    // The folder of an offloaded site may be missing for good reason, so the card speaks for that
    // site instead of the banner.
    m_missingBanner->setVisible(!offloaded && state.folderMissing);
    m_missingBanner->present(site.path);
    m_name->setText(site.name);
    m_aliases->setText(site.aliases);
    m_aliases->setVisible(!site.aliases.isEmpty());
    const SiteSizeStore::Snapshot sizes = m_sizes.snapshot(site);
    // The cached flag covers both figures, so "(cached)" appears after Disk and DB alike or after
    // neither.
    m_sizeChip->setText(diskText(sizes, m_measuring)
                        + (sizes.cached ? QStringLiteral(" Disk (cached)") : QStringLiteral(" Disk"))
                        + QStringLiteral("  ·  ") + databaseText(sizes, m_measuring)
                        + (sizes.cached ? QStringLiteral(" DB (cached)") : QStringLiteral(" DB")));
    const Look& look = Look::shared();
    // The circle is drawn at twice its size for sharp edges. If rem(7) gives 7, the pixmap is 14
    // by 14 pixels, and the ratio of 2 set below shows it 7 by 7.
    const int dot = look.rem(7);
    QPixmap circle(dot * 2, dot * 2);
    circle.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is changed and handed on.
        QPainter painter(&circle);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.theme().colour(statusDot(state)));
        painter.drawEllipse(QRectF(0, 0, dot * 2, dot * 2));
    }
    // Set only after the painting: with the ratio set earlier, the painter would count in the
    // smaller units and the ellipse would run over the edge.
    circle.setDevicePixelRatio(2);
    m_dot->setPixmap(circle);
    m_status->setText(statusText(site, state));
    m_ssl->setChecked(site.sslEnabled);
    // Without SSL the whole certificate menu is out of reach, including its removal entry.
    m_certificate->setEnabled(site.sslEnabled);
    m_terminal->setEnabled(!state.folderMissing);

    // Offload state, templates and PHP support may all have changed, so the menu is built anew.
    // The old one is deleted first, or one more would stay behind as a child of the button with
    // each redraw.
    delete m_moreMenu;
    m_moreMenu = siteMoreMenu(m_services.templates(), offloaded, m_services.supportsFPM(), m_more);
    m_more->setMenu(m_moreMenu);
    // The menu's triggered signal also reports entries of its submenu, so this one connection
    // serves the templates too. Object names are tried first, and only an action without a known
    // name is looked up by its data.
    connect(m_moreMenu, &QMenu::triggered, this, [this](QAction* action) {
        const QString name = action->objectName();
        if (name == u"copyURL" && m_site) {
            // A site without an address leaves the clipboard as it was.
            if (const auto address = siteAddress(*m_site))
                QGuiApplication::clipboard()->setText(address->toString());
        } else if (name == u"dump")
            emit dumpRequested();
        else if (name == u"import")
            emit importRequested();
        else if (name == u"offload")
            emit offloadRequested();
        else if (name == u"archive")
            emit archiveRequested();
        else if (name == u"delete")
            emit deleteRequested();
        else if (action->data().isValid())
            if (const auto chosen = TemplateCatalog::find(m_services.templates(), action->data().toString()))
                emit applyTemplateRequested(*chosen);
    });

    // The record may be read only when one was found; otherwise the iterator is the end of the
    // list.
    m_offloaded->setVisible(offloaded);
    if (offloaded)
        m_offloaded->present(*record);
    const QColor muted = Look::shared().theme().textMuted();
    m_configToggle->setIcon(
        Icons::icon(m_configExpanded ? QStringView(u"chevron.down") : QStringView(u"chevron.right"), muted, muted));
    m_configLink->setText(m_configExpanded ? QStringLiteral("Hide Config") : QStringLiteral("Show Config"));
    m_configButtons->setVisible(m_configExpanded);
    m_config->setVisible(m_configExpanded);
    // Rendering and highlighting are spared while the text is folded away. Opening it comes
    // through redraw, so it never shows an outdated text.
    if (m_configExpanded)
        VHostHighlighter::highlight(*m_config->document(), m_services.vhostConfig(site));
    // Comes last, so that it styles the widgets in the state set above.
    restyle();
}

// Needs no site, which lets a change of look style the pane before the first present.
void SiteDetailPane::restyle()
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    const QString muted = QStringLiteral("color: %1;").arg(theme.textMuted().name(QColor::HexArgb));
    m_name->setFont(look.font({.style = TextStyle::title2, .weight = QFont::Bold}));
    m_aliases->setFont(look.font({.style = TextStyle::subheadline}));
    m_aliases->setStyleSheet(muted);
    m_status->setFont(look.font({.style = TextStyle::subheadline}));
    m_status->setStyleSheet(muted);
    m_sizeChip->setFont(look.font({.style = TextStyle::caption, .weight = QFont::DemiBold}));
    // Styled, the chip takes its text's colour from the sheet, not from the palette of the theme.
    m_sizeChip->setStyleSheet(QStringLiteral("#SizeChip { color: %6; background: %1; border: 1px solid %2; "
                                             "border-radius: %3px; padding: %4px %5px; }")
                                  .arg(theme.colour(ThemeToken::fieldBg).name(QColor::HexArgb),
                                       theme.colour(ThemeToken::fieldBorder).name(QColor::HexArgb))
                                  .arg(look.rem(11))
                                  .arg(look.rem(5))
                                  .arg(look.rem(10))
                                  .arg(theme.primaryText().name(QColor::HexArgb)));
    m_configToggle->setFont(look.font({.style = TextStyle::subheadline, .weight = QFont::DemiBold}));
    // The arrow is sized by the caption font and so stays smaller than the heading's own font
    // would make it.
    const int chevron = QFontMetrics(look.font({.style = TextStyle::caption, .weight = QFont::DemiBold})).height();
    m_configToggle->setIconSize({chevron, chevron});
    m_configLink->setFont(look.font({.style = TextStyle::caption, .weight = QFont::Medium}));
    m_configLink->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; }").arg(theme.accent().name(QColor::HexArgb)));
    m_config->setFont(look.font({.size = 11, .monospaced = true}));
    m_config->setStyleSheet(
        QStringLiteral("QTextEdit { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(theme.canvas().name(QColor::HexArgb), theme.colour(ThemeToken::fieldBorder).name(QColor::HexArgb))
            .arg(look.rem(6)));
    m_config->setMinimumHeight(look.rem(180));
    // The buttons, the switch and the menus follow the text scale through the pane's own font.
    const QFont controls = look.font({.style = TextStyle::callout});
    // Widgets inside that set no font of their own inherit this one; the labels given a font above
    // keep theirs.
    widget()->setFont(controls);
    const int side = QFontMetrics(controls).height();
    const QColor tint = theme.primaryText();
    // The search goes through all levels, so it also reaches the buttons in the action row and
    // beside the configuration. A button whose object name is no known symbol is left alone.
    for (QToolButton* button : widget()->findChildren<QToolButton*>())
        if (Icons::exists(button->objectName())) {
            button->setIcon(Icons::icon(button->objectName(), tint, theme.textMuted()));
            button->setIconSize({side, side});
        }
}
