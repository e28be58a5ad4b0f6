#include "vintora/Forms/PHPSiteSection.h"

#include "VintoraCore/Apache/VhostRenderer.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Setup/SetupDefaults.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/BrewManager.h"
#include "vintora/Controls/WidgetParts.h"
#include "vintora/Forms/PHPIniEditor.h"
#include "vintora/Theme/Look.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

PHPSectionServices PHPSectionServices::live()
{
    return {
        .supportsFPM =
            [] { return VhostSettings::supportsFPM(ConfigStore::shared().config(), BrewManager::shared().prefix()); },
        .catalog = [] { return PHPCatalog::load(); },
        .isInstalled = [](const QString& formula) { return BrewManager::shared().isInstalled(formula); },
        .apacheLacksPHP =
            [] {
                const auto conf = NewSitePHP::liveHttpdConf();
                return conf && !NewSitePHP::hasApacheModule(*conf);
            },
        .server = ServerPickerServices::live()};
}

QStringList phpNotices(const PHPDraft& draft, std::optional<bool> installed, bool apacheLacksPHP)
{
    if (draft.version.isEmpty())
        return apacheLacksPHP ? QStringList{QStringLiteral("This Apache has no PHP module, so .php files would be sent "
                                                           "to the browser as source code. Choose a PHP version.")}
                              : QStringList{};
    if (installed == false)
        return {QStringLiteral("PHP ") + draft.version
                + QStringLiteral(" is not installed yet. It will be installed with Homebrew when you save.")};
    return {};
}

PHPSiteSection::PHPSiteSection(PHPDraft draft, PHPSectionServices services, QWidget* parent)
    : QWidget(parent)
    , m_draft(std::move(draft))
    , m_services(std::move(services))
    , m_catalog(m_services.catalog())
    , m_apacheLacksPHP(m_services.apacheLacksPHP())
{
    followTextScale(this);
    build();
    checkInstalled();
    Look::shared().watch(this, [this] { redraw(); });
}

void PHPSiteSection::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sectionHeader(QStringLiteral("PHP")));
    auto* picker = new QHBoxLayout;
    picker->addWidget(plainLabel(QStringLiteral("PHP")));
    m_version = new QComboBox;
    m_version->setAccessibleName(QStringLiteral("PHP"));
    m_version->addItem(QStringLiteral("Apache module (current)"), QString());
    const bool fpm = m_services.supportsFPM();
    if (fpm)
        for (const PHPVersion& entry : m_catalog)
            m_version->addItem(QStringLiteral("PHP ") + entry.version, entry.version);
    m_version->setEnabled(fpm);
    // A stored version that the catalog no longer lists is kept, so the picker names no option rather than a wrong one.
    m_version->setCurrentIndex(fpm ? m_version->findData(m_draft.version) : 0);
    connect(m_version, &QComboBox::activated, this, [this](int index) {
        m_draft.version = m_version->itemData(index).toString();
        checkInstalled();
        redraw();
    });
    picker->addWidget(m_version, 1);
    layout->addLayout(picker);
    m_notices = plainLabel();
    m_notices->setWordWrap(true);
    layout->addWidget(m_notices);
    if (!fpm) {
        QLabel* note = plainLabel(QStringLiteral("PHP versions need Homebrew Apache. This setup uses the macOS system "
                                                 "Apache, MAMP, XAMPP or a custom Apache, so sites keep the Apache PHP "
                                                 "module."));
        note->setObjectName(QStringLiteral("muted"));
        note->setWordWrap(true);
        layout->addWidget(note);
    }

    buildAdvanced(layout);
}

void PHPSiteSection::buildAdvanced(QVBoxLayout* layout)
{
    m_advancedToggle = new QToolButton;
    m_advancedToggle->setAutoRaise(true);
    m_advancedToggle->setCheckable(true);
    connect(m_advancedToggle, &QToolButton::toggled, this, [this] { redraw(); });
    layout->addWidget(m_advancedToggle);
    m_advanced = new QWidget;
    auto* advanced = new QVBoxLayout(m_advanced);
    advanced->setContentsMargins(12, 0, 0, 0);
    m_server = new ServerPicker(m_draft.server, m_draft.frontController, true, m_services.server);
    connect(m_server, &ServerPicker::changed, this, [this] {
        m_draft.server = m_server->server();
        m_draft.frontController = m_server->frontController();
    });
    advanced->addWidget(m_server);
    m_ini = new PHPIniEditor(m_draft.iniRows);
    connect(m_ini, &PHPIniEditor::changed, this, [this] { m_draft.iniRows = m_ini->rows(); });
    advanced->addWidget(m_ini);
    layout->addWidget(m_advanced);
}

void PHPSiteSection::offerVersion(const QString& version)
{
    if (!m_draft.version.isEmpty() || !m_services.supportsFPM())
        return;
    m_draft.version = version;
    m_version->setCurrentIndex(m_version->findData(version));
    checkInstalled();
    redraw();
}

void PHPSiteSection::checkInstalled()
{
    const int check = ++m_checks;
    m_installed.reset();
    const auto entry = std::find_if(m_catalog.cbegin(), m_catalog.cend(),
                                    [&](const PHPVersion& each) { return each.version == m_draft.version; });
    if (entry == m_catalog.cend())
        return;
    [](QPointer<PHPSiteSection> section, std::function<bool(const QString&)> isInstalled, QString formula,
       int check) -> QCoro::Task<> {
        const bool installed = co_await background([isInstalled, formula] { return isInstalled(formula); });
        if (!section || section->m_checks != check)
            co_return;
        section->m_installed = installed;
        section->redraw();
    }(this, m_services.isInstalled, entry->formula, check);
}

void PHPSiteSection::redraw()
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    const QString warn = QStringLiteral("color: %1;").arg(theme.statusWarn().name(QColor::HexArgb));
    const QString muted = QStringLiteral("color: %1;").arg(theme.textMuted().name(QColor::HexArgb));
    const QFont caption = look.font({.style = TextStyle::caption});
    const QStringList notices = phpNotices(m_draft, m_installed, m_apacheLacksPHP);
    m_notices->setText(notices.join(u'\n'));
    m_notices->setVisible(!notices.isEmpty());
    m_notices->setFont(caption);
    m_notices->setStyleSheet(warn);
    for (QLabel* note : findChildren<QLabel*>(QStringLiteral("muted"))) {
        note->setFont(caption);
        note->setStyleSheet(muted);
    }
    const bool hasVersion = !m_draft.version.isEmpty() && m_services.supportsFPM();
    m_advancedToggle->setVisible(hasVersion);
    m_advancedToggle->setText((m_advancedToggle->isChecked() ? QStringLiteral("▾ ") : QStringLiteral("▸ "))
                              + QStringLiteral("Advanced"));
    m_advanced->setVisible(hasVersion && m_advancedToggle->isChecked());
}
