#include "vintora/Mail/MailCatcherModel.h"

#include "VintoraCore/Mail/MailpitManager.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/Error.h"

#include <QGuiApplication>
#include <QPointer>
#include <qcoro/qcorotimer.h>

MailCatcherModel::Services MailCatcherModel::Services::live()
{
    return {
        .isBinaryInstalled = [] { return MailpitManager::shared().isBinaryInstalled(); },
        .isRunning = [] { return MailpitManager::shared().isRunning(); },
        .unreadCount = [] { return MailpitManager::shared().unreadCount(); },
        .deleteMailFromRemovedSites =
            [](const QSet<QString>& existing) { return MailpitManager::shared().deleteMailFromRemovedSites(existing); },
        .resyncPools = [] { ConfigFileManager::shared().resyncPools(); },
        .catcherEnabled = [] { return ConfigStore::shared().config().mailCatcherEnabled(); },
        .storeEnabled =
            [](bool on) {
                ConfigStore::shared().update([on](AppConfiguration& config) { config.setMailCatcherEnabled(on); });
            },
        .appIsActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; },
        .recipes = RecipeServices::live()};
}

MailCatcherModel& MailCatcherModel::shared()
{
    static auto* model = new MailCatcherModel(Services::live());
    return *model;
}

MailCatcherModel::MailCatcherModel(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_install(new RecipeRunModel(m_services.recipes, this))
{
    connect(m_install, &RecipeRunModel::changed, this, &MailCatcherModel::changed);
}

Recipe MailCatcherModel::installRecipe()
{
    return {.id = QStringLiteral("mail-install"),
            .title = QStringLiteral("Install the mail catcher"),
            .steps = {RecipeStep::brewInstall(QStringLiteral("mailpit")), RecipeStep(RecipeStep::Kind::startMailpit)}};
}

void MailCatcherModel::set(bool installed, bool running, int unread)
{
    if (installed == m_installed && running == m_running && unread == m_unread)
        return;
    m_installed = installed;
    m_running = running;
    m_unread = unread;
    emit changed();
}

QCoro::Task<> MailCatcherModel::refresh()
{
    QPointer<MailCatcherModel> self(this);
    const Services services = m_services;
    if (!services.isBinaryInstalled()) {
        set(false, false, 0);
        co_return;
    }
    const auto [running, unread] = co_await background([services]() -> std::pair<bool, std::optional<int>> {
        if (!services.isRunning())
            return {false, std::nullopt};
        return {true, services.unreadCount()};
    });
    if (self)
        set(true, running, unread.value_or(0));
}

QCoro::Task<> MailCatcherModel::pollIfActive()
{
    if (m_services.appIsActive() && m_services.catcherEnabled() && m_services.isBinaryInstalled())
        co_await refresh();
    else if (!m_services.catcherEnabled())
        set(m_installed, m_running, 0);
}

void MailCatcherModel::startPolling()
{
    if (m_poll)
        return;
    m_poll = new QTimer(this);
    m_poll->setInterval(m_services.pollInterval);
    connect(m_poll, &QTimer::timeout, this, [this] { pollIfActive(); });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                pollIfActive();
        });
    m_poll->start();
    pollIfActive();
}

QCoro::Task<> MailCatcherModel::resyncPools()
{
    QPointer<MailCatcherModel> self(this);
    m_resyncError.reset();
    emit changed();
    const auto resync = m_services.resyncPools;
    const auto failure = co_await background([resync]() -> std::optional<QString> {
        try {
            resync();
        } catch (const std::exception& error) {
            return messageOf(error);
        }
        return std::nullopt;
    });
    if (!self || !failure)
        co_return;
    m_resyncError = QStringLiteral("Could not update the PHP pools: ") + *failure;
    emit changed();
}

QCoro::Task<bool> MailCatcherModel::installAndStart()
{
    QPointer<MailCatcherModel> self(this);
    const Services services = m_services;
    const bool installed = co_await m_install->run(installRecipe());
    if (!self)
        co_return installed;
    if (!installed) {
        co_await refresh();
        co_return false;
    }
    co_await resyncPools();
    // Mailpit takes a moment to answer after its agent was loaded.
    for (int check = 0; check < 6 && self; ++check) {
        if (co_await background([services] { return services.isRunning(); }))
            break;
        co_await QCoro::sleepFor(services.answerWait);
    }
    if (self)
        co_await refresh();
    co_return true;
}

QCoro::Task<> MailCatcherModel::setEnabled(bool on)
{
    QPointer<MailCatcherModel> self(this);
    const auto store = m_services.storeEnabled;
    co_await background([store, on] { store(on); });
    if (!self)
        co_return;
    if (!on)
        set(m_installed, m_running, 0);
    co_await resyncPools();
    if (self && on)
        co_await refresh();
}

QCoro::Task<bool> MailCatcherModel::cleanUpRemovedSites(QSet<QString> existing)
{
    if (!m_services.catcherEnabled() || !m_services.isBinaryInstalled())
        co_return false;
    QPointer<MailCatcherModel> self(this);
    const auto remove = m_services.deleteMailFromRemovedSites;
    const QStringList removed = co_await background([remove, existing] { return remove(existing); });
    if (removed.isEmpty() || !self)
        co_return false;
    co_await refresh();
    co_return true;
}
