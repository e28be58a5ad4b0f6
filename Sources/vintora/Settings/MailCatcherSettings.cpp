#include "vintora/Settings/MailCatcherSettings.h"

#include "VintoraCore/Mail/MailpitConfig.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/Opener.h"
#include "vintora/Controls/SheetParts.h"
#include "vintora/Mail/MailCatcherModel.h"
#include "vintora/Theme/Look.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr TextLook caption{.style = TextStyle::caption};
constexpr double dotSize = 7;

QLabel* messageLine(ThemeToken colour)
{
    QLabel* line = styledLabel({}, caption, colour);
    line->setWordWrap(true);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return line;
}

} // namespace

MailCatcherRow mailCatcherRow(bool installed, bool running, int unread, bool homebrew)
{
    if (running) {
        const QString count = unread > 0 ? QStringLiteral(" · %1 unread").arg(unread) : QString();
        return {.status = QStringLiteral("Running") + count, .dot = ThemeToken::statusOK, .action = std::nullopt};
    }
    const std::optional<QString> action =
        homebrew ? std::optional(installed ? QStringLiteral("Start") : QStringLiteral("Install & Start"))
                 : std::nullopt;
    if (installed)
        return {.status = QStringLiteral("Installed, not running"), .dot = ThemeToken::statusWarn, .action = action};
    return {.status = QStringLiteral("Not installed"), .dot = ThemeToken::textMuted, .action = action};
}

bool showsInstallProgress(const RecipeRunModel& install)
{
    return !install.steps().isEmpty() && (install.isRunning() || install.errorMessage().has_value());
}

MailCatcherSettings::MailCatcherSettings(ConfigStore& config, MailCatcherModel& model, RecipeRunModel& install,
                                         std::function<bool()> homebrew, QWidget* parent)
    : QWidget(parent)
    , m_config(config)
    , m_model(model)
    , m_install(install)
    , m_homebrew(std::move(homebrew))
    , m_enabled(new QCheckBox(QStringLiteral("Catch mail from PHP-FPM sites")))
    , m_installError(messageLine(ThemeToken::statusError))
    , m_resyncError(messageLine(ThemeToken::statusWarn))
{
    connect(m_enabled, &QCheckBox::clicked, this, [this](bool on) { switchCatcher(on); });
    auto* progress = new RecipeProgressList;
    showModel(*progress, m_install);
    m_progress = progress;
    QLabel* note = styledLabel(QStringLiteral("Mailpit listens on 127.0.0.1 only (SMTP 1025, web 8025). Only sites on "
                                              "their own PHP version (PHP-FPM) send their mail() here."),
                               caption, ThemeToken::textMuted);
    note->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(styledLabel(QStringLiteral("Mail catcher"), {.style = TextStyle::headline}));
    for (QWidget* part :
         std::initializer_list<QWidget*>{m_enabled, statusRow(), m_progress, m_installError, m_resyncError, note})
        layout->addWidget(part);
    Look::shared().watch(this, [this, layout] {
        layout->setSpacing(Look::shared().rem(10));
        redraw();
    });
    connect(&m_model, &MailCatcherModel::changed, this, &MailCatcherSettings::redraw);
    connect(&m_install, &RecipeRunModel::changed, this, &MailCatcherSettings::redraw);
    connect(&m_config, &ConfigStore::changed, this, &MailCatcherSettings::redraw);
    redraw();
}

MailCatcherSettings* MailCatcherSettings::live()
{
    MailCatcherModel& model = MailCatcherModel::shared();
    return new MailCatcherSettings(ConfigStore::shared(), model, model.install(),
                                   [] { return BrewManager::shared().brewPath().has_value(); });
}

QWidget* MailCatcherSettings::statusRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_dot = new QLabel;
    m_status = styledLabel({}, caption, ThemeToken::textMuted);
    m_action = new QPushButton;
    m_browser = new QPushButton(QStringLiteral("Open in Browser"));
    connect(m_action, &QPushButton::clicked, this, [this] { m_model.installAndStart(); });
    connect(m_browser, &QPushButton::clicked, this, [] {
        background([] {
            ignoringFailure("the desktop has said why it could not open the inbox",
                            [] { Opener::shared().openURL(MailpitConfig::webURL()); });
        });
    });
    layout->addWidget(m_dot);
    layout->addWidget(m_status);
    layout->addStretch();
    layout->addWidget(m_action);
    layout->addWidget(m_browser);
    Look::shared().watch(row, [layout] { layout->setSpacing(Look::shared().rem(6)); });
    return row;
}

void MailCatcherSettings::showEvent(QShowEvent* event)
{
    m_model.refresh();
    QWidget::showEvent(event);
}

QCoro::Task<> MailCatcherSettings::switchCatcher(bool on)
{
    QPointer<MailCatcherSettings> self(this);
    try {
        co_await m_model.setEnabled(on);
    } catch (const Error& error) {
        printWarning(QStringLiteral("The mail catcher was not switched: ") + error.message());
    }
    if (self)
        redraw();
}

void MailCatcherSettings::redraw()
{
    const MailCatcherRow row = mailCatcherRow(m_model.installed(), m_model.running(), m_model.unread(), m_homebrew());
    m_enabled->setChecked(m_config.config().mailCatcherEnabled());
    const int dot = Look::shared().rem(dotSize);
    QPixmap disc(QSize(dot, dot) * devicePixelRatioF());
    disc.setDevicePixelRatio(devicePixelRatioF());
    disc.fill(Qt::transparent);
    QPainter painter(&disc);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Look::shared().theme().colour(row.dot));
    painter.drawEllipse(QRectF(0, 0, dot, dot));
    m_dot->setPixmap(disc);
    m_status->setText(row.status);
    m_action->setVisible(row.action.has_value());
    m_action->setText(QString(row.action.value_or(QString())).replace(u'&', QStringLiteral("&&")));
    m_action->setEnabled(!m_install.isRunning() && !m_model.installing());
    m_browser->setEnabled(m_model.running());
    m_progress->setVisible(showsInstallProgress(m_install));
    m_installError->setText(m_install.errorMessage().value_or(QString()));
    m_installError->setVisible(m_install.errorMessage().has_value());
    m_resyncError->setText(m_model.resyncError().value_or(QString()));
    m_resyncError->setVisible(m_model.resyncError().has_value());
}
