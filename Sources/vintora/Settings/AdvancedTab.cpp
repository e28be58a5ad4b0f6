#include "vintora/Settings/AdvancedTab.h"

#include "VintoraCore/Accounts/AccountSetup.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "vintora/Controls/Scrolling.h"
#include "vintora/Controls/SheetParts.h"
#include "vintora/Controls/WindowDialogs.h"
#include "vintora/Settings/MessageStrip.h"
#include "vintora/Settings/SettingsCard.h"
#include "vintora/Setup/PermissionAuditSheet.h"
#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr TextLook caption{.style = TextStyle::caption};

QWidget* card(const QString& title, QVBoxLayout*& layout)
{
    QWidget* widget = settingsCard(layout);
    layout->addWidget(styledLabel(title, {.weight = QFont::Medium}));
    return widget;
}

QLabel* note(const QString& text)
{
    QLabel* label = styledLabel(text, caption, ThemeToken::textMuted);
    label->setWordWrap(true);
    return label;
}

QPushButton* symbolButton(const QString& title, QStringView symbol)
{
    auto* button = new QPushButton(title);
    Look::shared().watch(button, [button, name = symbol.toString()] {
        const Theme theme = Look::shared().theme();
        button->setIcon(Icons::icon(name, theme.primaryText(), theme.textMuted()));
    });
    return button;
}

} // namespace

AdvancedTab::AdvancedTab(ConfigStore& config, Sections sections, std::function<AdvancedServices()> services,
                         QWidget* parent)
    : QWidget(parent)
    , m_config(config)
    , m_sections(std::move(sections))
    , m_services(std::move(services))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void AdvancedTab::showEvent(QShowEvent* event)
{
    if (!m_model)
        build();
    QWidget::showEvent(event);
}

void AdvancedTab::build()
{
    m_model = new AdvancedModel(m_services(), this);
    m_dialogs = new WindowDialogs(this);
    m_strip = new MessageStrip;
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->addWidget(styledLabel(QStringLiteral("Advanced Settings"), {.style = TextStyle::headline}));
    for (QWidget* part : {backupCard(), auditCard(), linksCard(), accessCard(), helperCard()})
        stack->addWidget(part);
    for (const auto& section : {m_sections.opcache, m_sections.health})
        if (section)
            stack->addWidget(section());
    stack->addWidget(m_strip);
    stack->addStretch();
    Look::shared().watch(content, [stack] { stack->setSpacing(Look::shared().rem(20)); });
    layout()->addWidget(scrolling(content, {.framed = false}));
    connect(m_model, &AdvancedModel::changed, this, &AdvancedTab::refresh);
    connect(m_model, &AdvancedModel::restoreEnded, this, &AdvancedTab::restoreEnded);
    connect(&m_config, &ConfigStore::changed, this, [this](const AppConfiguration& changed) {
        if (m_linked == changed.linkOffloadedSites())
            return;
        m_linked = changed.linkOffloadedSites();
        const QSignalBlocker quiet(m_links);
        m_links->setChecked(m_linked);
        m_model->linkOffloadedSites(m_linked);
    });
    refresh();
}

QWidget* AdvancedTab::backupCard()
{
    QVBoxLayout* layout = nullptr;
    QWidget* widget = card(QStringLiteral("Backup & Restore"), layout);
    layout->addWidget(note(QStringLiteral("Backup your current domains and configuration to a JSON file. You can "
                                          "restore it later on any machine.")));
    QPushButton* backup = symbolButton(QStringLiteral("Backup Setup"), u"arrow.up.doc");
    QPushButton* restore = symbolButton(QStringLiteral("Restore Setup"), u"arrow.down.doc");
    connect(backup, &QPushButton::clicked, this, [this] { exportBackup(); });
    connect(restore, &QPushButton::clicked, this, [this] { importBackup(); });
    auto* row = new QHBoxLayout;
    row->addWidget(backup);
    row->addWidget(restore);
    row->addStretch();
    layout->addLayout(row);
    m_processingButtons << backup << restore;
    return widget;
}

QWidget* AdvancedTab::auditCard()
{
    QVBoxLayout* layout = nullptr;
    QWidget* widget = card(QStringLiteral("Permission Audit"), layout);
    layout->addWidget(note(QStringLiteral("Scan domain log directories and document roots for files not owned by your "
                                          "user account (e.g. accidentally created root:wheel by a privileged Apache "
                                          "restart), and repair them.")));
    QPushButton* scan =
        symbolButton(QStringLiteral("Scan for Ownership Issues"), u"person.crop.circle.badge.exclamationmark");
    connect(scan, &QPushButton::clicked, this, [this] { audit(); });
    layout->addWidget(scan, 0, Qt::AlignLeft);
    m_processingButtons << scan;
    return widget;
}

QWidget* AdvancedTab::linksCard()
{
    QVBoxLayout* layout = nullptr;
    QWidget* widget = card(QStringLiteral("Offloaded Sites"), layout);
    m_links = new QCheckBox(QStringLiteral("Keep a link at the original folder"));
    m_linked = m_config.config().linkOffloadedSites();
    m_links->setChecked(m_linked);
    connect(m_links, &QCheckBox::toggled, this, [this](bool link) {
        ignoringFailure("the store has printed why", [&] {
            m_config.update([&](AppConfiguration& config) { config.setLinkOffloadedSites(link); });
        });
    });
    layout->addWidget(m_links);
    layout->addWidget(note(QStringLiteral(
        "An offloaded site's original folder (e.g. ~/Sites/foo) becomes a link to its copy on the drive, so editors, "
        "AI assistants and scripts that remember the old path keep working. Turning this off removes the links; "
        "restoring a site always removes its link first.")));
    return widget;
}

QWidget* AdvancedTab::accessCard()
{
    QVBoxLayout* layout = nullptr;
    QWidget* widget = card(QStringLiteral("Administrator Access"), layout);
    m_privilegeStatus = styledLabel({}, caption, ThemeToken::textMuted);
    layout->addWidget(m_privilegeStatus);
    m_everyAccount = new QCheckBox(QStringLiteral("Approve every account on this Mac"));
    m_everyAccount->setChecked(false);
    layout->addWidget(m_everyAccount);
    m_setUp = new QPushButton;
    m_removeMine = new QPushButton(QStringLiteral("Remove for This Account…"));
    m_removeAll = new QPushButton(QStringLiteral("Remove for Everyone…"));
    connect(m_setUp, &QPushButton::clicked, this, [this] {
        const bool first = m_model->privilege() == PrivilegedAccess::Status::notInstalled;
        m_model->setUpPrivileges(first ? std::optional(m_everyAccount->isChecked()) : std::nullopt);
    });
    connect(m_removeMine, &QPushButton::clicked, this, [this] { m_model->removePrivileges(false); });
    connect(m_removeAll, &QPushButton::clicked, this, [this] { confirmRemoveForEveryone(); });
    auto* row = new QHBoxLayout;
    for (QPushButton* button : {m_setUp, m_removeMine, m_removeAll})
        row->addWidget(button);
    row->addStretch();
    layout->addLayout(row);
    m_hint = note(AccountSetup::everyAccountRemovalHint);
    layout->addWidget(m_hint);

    m_trustRow = new QWidget;
    auto* trust = new QHBoxLayout(m_trustRow);
    trust->setContentsMargins(0, 0, 0, 0);
    trust->addWidget(note(QStringLiteral("This Mac does not trust the Vintora certificate authority yet, so SSL sites "
                                         "keep their own certificates. Trusting it needs an administrator's name and "
                                         "password.")),
                     1);
    auto* trustButton = new QPushButton(QStringLiteral("Trust Vintora Certificates…"));
    connect(trustButton, &QPushButton::clicked, this, [this] { m_model->trustCertificates(); });
    trust->addWidget(trustButton);
    layout->addWidget(m_trustRow);
    layout->addWidget(note(QStringLiteral(
        "Asks for an administrator password once, then restarting Apache, editing /etc/hosts, log rotation and "
        "ownership fixes run without prompts. It installs a small root-owned script (/Library/PrivilegedHelperTools) "
        "and a sudoers rule that allows only that script; the script does only those jobs, checks every argument and "
        "refuses the Guest and system accounts. Other accounts on this Mac either share the approval (every account) "
        "or approve themselves once.")));
    return widget;
}

QWidget* AdvancedTab::helperCard()
{
    QVBoxLayout* layout = nullptr;
    QWidget* widget = card(QStringLiteral("Drive Helper"), layout);
    m_helper = new QCheckBox(QStringLiteral("Menu bar helper for offload drives"));
    connect(m_helper, &QCheckBox::clicked, this, [this](bool on) { m_model->setHelper(on); });
    layout->addWidget(m_helper);
    m_helperStatus = note({});
    layout->addWidget(m_helperStatus);
    layout->addWidget(note(QStringLiteral(
        "A small menu bar item that starts the databases when an offload drive connects and ejects it safely (stops "
        "the databases and lets Apache release it first). It runs at login, even when Vintora is closed, and does "
        "nothing in between.")));
    return widget;
}

void AdvancedTab::refresh()
{
    for (QPushButton* button : m_processingButtons)
        button->setEnabled(!m_model->isProcessing());
    const bool notInstalled = m_model->privilege() == PrivilegedAccess::Status::notInstalled;
    m_privilegeStatus->setText(QStringLiteral("Status: ") + m_model->privilegeStatus());
    m_everyAccount->setVisible(notInstalled);
    m_setUp->setText(m_model->setUpTitle());
    m_removeMine->setVisible(m_model->offersRemoveForThisAccount());
    m_removeAll->setVisible(m_model->offersRemoveForEveryone());
    m_hint->setVisible(m_model->approval() == PrivilegedAccess::Approval::everyAccountOnly);
    m_trustRow->setVisible(m_model->caUntrusted());
    {
        const QSignalBlocker quiet(m_helper);
        m_helper->setChecked(m_model->helperOn());
    }
    m_helper->setEnabled(m_model->helperBundled());
    m_helperStatus->setText(m_model->helperBundled() ? QStringLiteral("Status: ") + m_model->helperStatus()
                                                     : QStringLiteral("This build has no helper bundled."));
    if (const auto& message = m_model->message())
        m_strip->show(message->text, message->isError);
    else
        m_strip->hide();
}

QCoro::Task<> AdvancedTab::exportBackup()
{
    QPointer<AdvancedTab> self(this);
    const auto file = co_await m_dialogs->choose(
        {.title = QStringLiteral("Backup Setup"),
         .pick = Panel::Pick::saveFile,
         .filters = {QStringLiteral("JSON (*.json)")},
         .suggestedName = QStringLiteral("vintora-backup-")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))
                          + QStringLiteral(".json")});
    if (self && file)
        m_model->exportBackup(*file);
}

QCoro::Task<> AdvancedTab::importBackup()
{
    QPointer<AdvancedTab> self(this);
    const auto file = co_await m_dialogs->choose({.title = QStringLiteral("Restore Setup"),
                                                  .pick = Panel::Pick::file,
                                                  .filters = {QStringLiteral("JSON (*.json)")}});
    if (self && file)
        co_await m_model->restoreBackup(*file);
}

QCoro::Task<> AdvancedTab::audit()
{
    QPointer<AdvancedTab> self(this);
    const auto findings = co_await m_model->runPermissionAudit();
    if (!self || findings.isEmpty())
        co_return;
    auto* sheet = new PermissionAuditSheet(
        findings,
        [model = QPointer<AdvancedModel>(m_model)](const QString& text, bool isError) {
            if (model)
                model->showFixReport(text, isError);
        },
        window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

QCoro::Task<> AdvancedTab::confirmRemoveForEveryone()
{
    QPointer<AdvancedTab> self(this);
    const int answer = co_await m_dialogs->ask(
        {.title = QStringLiteral("Remove administrator access for every account?"),
         .message = QStringLiteral("Deletes the helper script and the approval for all accounts on this Mac. Every "
                                   "account then asks for a password again until an administrator sets it up again."),
         .buttons = {{QStringLiteral("Remove for Everyone"), Alert::Button::Role::destructive},
                     {QStringLiteral("Cancel"), Alert::Button::Role::cancel}}});
    if (self && answer == 0)
        m_model->removePrivileges(true);
}
