#include "vintora/Settings/GeneralTab.h"

#include "VintoraCore/Platform/MachineInfo.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Setup/CLIManager.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/Opener.h"
#include "VintoraCore/Support/Warnings.h"
#include "vintora/Controls/Scrolling.h"
#include "vintora/Controls/SheetParts.h"
#include "vintora/Settings/GeneralSettings.h"
#include "vintora/Settings/SettingField.h"
#include "vintora/Settings/SettingsCard.h"
#include "vintora/Settings/WrappingRow.h"
#include "vintora/Setup/SetupWizardSheet.h"
#include "vintora/Theme/Look.h"
#include "vintora/Updates/UpdateSettings.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr TextLook headline{.style = TextStyle::headline};
constexpr TextLook caption{.style = TextStyle::caption};
constexpr TextLook medium{.weight = QFont::Medium};

QWidget* section(const QString& title, QVBoxLayout*& layout)
{
    auto* widget = new QWidget;
    layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(styledLabel(title, headline));
    Look::shared().watch(widget, [layout] { layout->setSpacing(Look::shared().rem(10)); });
    return widget;
}

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFixedHeight(1);
    Look::shared().watch(line, [line] {
        line->setStyleSheet(QStringLiteral("background: %1;")
                                .arg(Look::shared().theme().colour(ThemeToken::fieldBorder).name(QColor::HexArgb)));
    });
    return line;
}

QWidget* fieldGroup(const QList<QWidget*>& widgets)
{
    auto* group = new QWidget;
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    Look::shared().watch(group, [layout] { layout->setSpacing(Look::shared().rem(5)); });
    return group;
}

} // namespace

GeneralTab::GeneralTab(ConfigStore& config, CLIManager& tool, Updater& updater, QWidget* mailCatcher, QWidget* parent)
    : QWidget(parent)
    , m_config(config)
    , m_tool(tool)
{
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    const QList<QWidget*> sections{toolSection(), new UpdateSettings(updater), setupSection()};
    for (QWidget* part : sections) {
        if (part != sections.first())
            stack->addWidget(divider());
        stack->addWidget(part);
    }
    if (mailCatcher) {
        stack->addWidget(divider());
        stack->addWidget(mailCatcher);
    }
    stack->addWidget(divider());
    stack->addWidget(apacheSection());
    stack->addWidget(divider());
    stack->addWidget(logSection());
    stack->addStretch();
    Look::shared().watch(content, [stack] { stack->setSpacing(Look::shared().rem(20)); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrolling(content, {.framed = false}));

    connect(&m_tool, &CLIManager::installedChanged, this, &GeneralTab::refreshTool);
    connect(&m_config, &ConfigStore::changed, this, &GeneralTab::refreshFields);
    refreshTool();
    refreshFields();
}

void GeneralTab::showEvent(QShowEvent* event)
{
    m_tool.checkInstallation();
    refreshTool();
    QWidget::showEvent(event);
}

QWidget* GeneralTab::toolSection()
{
    QVBoxLayout* layout = nullptr;
    QWidget* widget = section(QStringLiteral("Command Line Tool"), layout);
    auto* names = new QVBoxLayout;
    names->addWidget(styledLabel(QStringLiteral("vnta"), {.weight = QFont::DemiBold}));
    QLabel* purpose =
        styledLabel(QStringLiteral("Manage your hosts from the terminal."), caption, ThemeToken::textMuted);
    purpose->setWordWrap(true);
    names->addWidget(purpose);

    m_installed = new QWidget;
    auto* installed = new QHBoxLayout(m_installed);
    installed->setContentsMargins(0, 0, 0, 0);
    // Centred on one line with the button; stretched to the row's height the wrapping label would sit above it.
    installed->addWidget(symbolLabel(u"checkmark.circle.fill", QStringLiteral("Installed"), {}, ThemeToken::textMuted,
                                     ThemeToken::statusOK),
                         0, Qt::AlignVCenter);
    auto* uninstall = new QPushButton(QStringLiteral("Uninstall"));
    installed->addWidget(uninstall, 0, Qt::AlignVCenter);
    m_install = new QPushButton(QStringLiteral("Install to Terminal"));
    connect(uninstall, &QPushButton::clicked, this, [this] { runToolAction(false); });
    connect(m_install, &QPushButton::clicked, this, [this] { runToolAction(true); });

    auto* row = new QHBoxLayout;
    // The names take the room the buttons leave, so that the purpose wraps only when it has to.
    row->addLayout(names, 1);
    row->addWidget(m_installed);
    row->addWidget(m_install);
    layout->addLayout(row);
    m_toolErrorLine = styledLabel({}, caption, ThemeToken::statusError);
    m_toolErrorLine->setWordWrap(true);
    layout->addWidget(m_toolErrorLine);
    layout->addWidget(styledLabel(QStringLiteral("Installed at: /usr/local/bin/vnta"), {.style = TextStyle::caption2},
                                  ThemeToken::textMuted));
    return widget;
}

QWidget* GeneralTab::setupSection()
{
    QVBoxLayout* layout = nullptr;
    QWidget* widget = section(QStringLiteral("Development Stack"), layout);
    auto* run = new QPushButton(QStringLiteral("Check && Run Setup…"));
    connect(run, &QPushButton::clicked, this, [this] {
        auto* wizard = new SetupWizardSheet(window());
        wizard->setAttribute(Qt::WA_DeleteOnClose);
        wizard->open();
    });
    layout->addWidget(run, 0, Qt::AlignLeft);
    QLabel* note = styledLabel(QStringLiteral("Shows what is set up and installs what is missing: Homebrew, Apache, "
                                              "MariaDB, mkcert and a PHP version."),
                               caption, ThemeToken::textMuted);
    note->setWordWrap(true);
    layout->addWidget(note);
    return widget;
}

QWidget* GeneralTab::apacheSection()
{
    QVBoxLayout* layout = nullptr;
    QWidget* widget = section(QStringLiteral("Apache Configuration"), layout);
    m_vhosts = new SettingField(QStringLiteral("Path"));
    m_restart = new SettingField(QStringLiteral("Command"));
    m_mysqlData = new SettingField(QStringLiteral("Path"));
    // Two fields share a placeholder; each is named for what it holds.
    m_vhosts->setAccessibleName(QStringLiteral("Virtual Hosts File"));
    m_restart->setAccessibleName(QStringLiteral("Apache Restart Command"));
    m_mysqlData->setAccessibleName(QStringLiteral("MySQL Data Path"));
    const auto store = [this](void (*set)(AppConfiguration&, const QString&)) {
        return [this, set](const QString& text) {
            ignoringFailure("the store has printed why, and the field keeps the text",
                            [&] { m_config.update([&](AppConfiguration& config) { set(config, text); }); });
        };
    };
    connect(m_vhosts, &SettingField::committed, this,
            store([](AppConfiguration& config, const QString& text) { config.vhostsPath = text; }));
    connect(m_restart, &SettingField::committed, this,
            store([](AppConfiguration& config, const QString& text) { config.apacheRestartCommand = text; }));
    connect(m_mysqlData, &SettingField::committed, this,
            store([](AppConfiguration& config, const QString& text) { config.mysqlDataPath = text; }));

    layout->addWidget(fieldGroup(
        {styledLabel(QStringLiteral("Virtual Hosts File"), medium),
         styledLabel(QStringLiteral("Location of your httpd-vhosts.conf"), caption, ThemeToken::textMuted), m_vhosts}));
    layout->addWidget(
        fieldGroup({styledLabel(QStringLiteral("Service Configuration"), medium),
                    styledLabel(QStringLiteral("Apache Restart Command"), caption, ThemeToken::textMuted), m_restart,
                    styledLabel(QStringLiteral("MySQL Data Path"), caption, ThemeToken::textMuted), m_mysqlData}));
    auto* presets = new QWidget;
    auto* row = new WrappingRow(presets);
    Look::shared().watch(presets, [row] { row->setSpacing(Look::shared().rem(6)); });
    for (const ApachePreset& preset : apachePresets(MachineInfo::architecture())) {
        auto* button = new QPushButton(preset.label);
        Look::shared().watch(button, [button] { button->setFont(Look::shared().font(caption)); });
        connect(button, &QPushButton::clicked, this, [this, make = preset.configuration] {
            ignoringFailure("the store has printed why",
                            [&] { m_config.setConfig(withPreset(m_config.config(), make())); });
        });
        row->addWidget(button);
    }
    layout->addWidget(fieldGroup({styledLabel(QStringLiteral("Presets:"), caption), presets}));
    return widget;
}

QWidget* GeneralTab::logSection()
{
    QVBoxLayout* layout = nullptr;
    QWidget* widget = section(QStringLiteral("Apache Logs"), layout);
    const QString log = apacheErrorLog(MachineInfo::architecture());
    auto* names = new QVBoxLayout;
    names->addWidget(styledLabel(QStringLiteral("Error Log"), medium));
    names->addWidget(styledLabel(log, caption, ThemeToken::textMuted));
    auto* view = new QPushButton(QStringLiteral("View in Console"));
    connect(view, &QPushButton::clicked, this, [log] {
        background([log] {
            try {
                Opener::shared().openWith(QStringLiteral("com.apple.Console"), log);
            } catch (const Error& error) {
                Warnings::report(QStringLiteral("Failed to open Console: ") + error.message());
            }
        });
    });
    auto* row = new QHBoxLayout;
    row->addLayout(names);
    row->addStretch();
    row->addWidget(view);
    layout->addLayout(row);
    return widget;
}

void GeneralTab::runToolAction(bool install)
{
    try {
        install ? m_tool.install() : m_tool.uninstall();
        m_toolError.reset();
    } catch (const Error& error) {
        m_toolError = error.message();
    }
    refreshTool();
}

void GeneralTab::refreshTool()
{
    const bool installed = m_tool.isInstalled();
    m_installed->setVisible(installed);
    m_install->setVisible(!installed);
    m_toolErrorLine->setText(m_toolError.value_or(QString()));
    m_toolErrorLine->setVisible(m_toolError.has_value());
}

void GeneralTab::refreshFields()
{
    const AppConfiguration config = m_config.config();
    m_vhosts->showValue(config.vhostsPath);
    m_restart->showValue(config.apacheRestartCommand);
    m_mysqlData->showValue(config.mysqlDataPath);
}
