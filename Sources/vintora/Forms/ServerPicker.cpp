#include "vintora/Forms/ServerPicker.h"

#include "VintoraCore/Nginx/NginxManager.h"
#include "VintoraCore/Nginx/NginxSetup.h"
#include "VintoraCore/Support/Background.h"
#include "vintora/Controls/WidgetParts.h"
#include "vintora/Theme/Look.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ServerPickerServices ServerPickerServices::live()
{
    return {.nginxProblems = [] { return NginxSetup::liveProblems(NginxManager::shared(), false); }};
}

ServerPicker::ServerPicker(SiteEnvironment::Server server, bool frontController, bool showFrontController,
                           ServerPickerServices services, QWidget* parent)
    : QWidget(parent)
    , m_server(server)
    , m_frontController(frontController)
    , m_showFrontController(showFrontController)
    , m_services(std::move(services))
    , m_picker(new QComboBox)
    , m_frontControllerBox(new QCheckBox)
    , m_note(plainLabel(QStringLiteral("nginx does not read .htaccess: rewrite rules written for Apache are ignored. "
                                       "Apache still answers on ports 80 and 443 and forwards this site to nginx.")))
    , m_problemLines(plainLabel())
    , m_setUp(textButton(QStringLiteral("Set up nginx…")))
{
    followTextScale(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->addWidget(plainLabel(QStringLiteral("Server")));
    m_picker->setAccessibleName(QStringLiteral("Server"));
    m_picker->addItem(QStringLiteral("Apache"));
    m_picker->addItem(QStringLiteral("nginx (behind Apache)"));
    m_picker->setCurrentIndex(m_server == SiteEnvironment::Server::nginx ? 1 : 0);
    row->addWidget(m_picker, 1);
    layout->addLayout(row);
    m_frontControllerBox->setChecked(m_frontController);
    m_note->setWordWrap(true);
    m_problemLines->setWordWrap(true);
    m_frontControllerRow = wrappingCheckRow(
        m_frontControllerBox,
        QStringLiteral("Send unknown paths to index.php (WordPress, Laravel, Drupal, Joomla, Symfony)"));
    layout->addWidget(m_frontControllerRow);
    layout->addWidget(m_note);
    layout->addWidget(m_problemLines);
    layout->addWidget(m_setUp, 0, Qt::AlignLeft);

    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        m_server = index == 1 ? SiteEnvironment::Server::nginx : SiteEnvironment::Server::apache;
        check();
        redraw();
        emit changed();
    });
    connect(m_frontControllerBox, &QCheckBox::toggled, this, [this](bool on) {
        m_frontController = on;
        emit changed();
    });
    connect(m_setUp, &QPushButton::clicked, this, &ServerPicker::setUp);
    Look::shared().watch(this, [this] { redraw(); });
    check();
}

void ServerPicker::check()
{
    // Apache needs nothing; what an earlier check found stays, hidden, until nginx is chosen again.
    if (m_server != SiteEnvironment::Server::nginx)
        return;
    const int check = ++m_checks;
    [](QPointer<ServerPicker> picker, std::function<QStringList()> problems, int check) -> QCoro::Task<> {
        const QStringList found = co_await background([problems] { return problems(); });
        if (!picker || picker->m_checks != check)
            co_return;
        picker->m_problems = found;
        picker->redraw();
    }(this, m_services.nginxProblems, check);
}

void ServerPicker::setUp()
{
    if (!m_services.openNginxSetup)
        return;
    m_services.openNginxSetup(window(), [picker = QPointer<ServerPicker>(this)] {
        if (picker)
            picker->check();
    });
}

void ServerPicker::redraw()
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    const QFont caption = look.font({.style = TextStyle::caption});
    const bool nginx = m_server == SiteEnvironment::Server::nginx;
    m_frontControllerRow->setVisible(nginx && m_showFrontController);
    m_note->setVisible(nginx);
    m_note->setFont(caption);
    m_note->setStyleSheet(QStringLiteral("color: %1;").arg(theme.textMuted().name(QColor::HexArgb)));
    const bool problems = nginx && m_problems && !m_problems->isEmpty();
    m_problemLines->setVisible(problems);
    m_setUp->setVisible(problems && m_services.openNginxSetup);
    m_problemLines->setText(problems ? m_problems->join(u'\n') : QString());
    m_problemLines->setFont(caption);
    m_problemLines->setStyleSheet(QStringLiteral("color: %1;").arg(theme.statusWarn().name(QColor::HexArgb)));
}
