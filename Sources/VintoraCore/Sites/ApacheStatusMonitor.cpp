#include "VintoraCore/Sites/ApacheStatusMonitor.h"

#include "VintoraCore/Platform/ProcessTable.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Sites/AccountSites.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Sites/RootAccess.h"
#include "VintoraCore/Support/ThreadHandOff.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <utility>

namespace {

const QString systemHttpd = QStringLiteral("/usr/sbin/httpd");
// While Apache stays down its configuration is tested again only this seldom: a test starts a process.
constexpr qint64 rediagnoseMilliseconds = 300'000;

// Sets `value` and says whether that changed it.
template <typename T>
bool assign(T& value, const T& wanted)
{
    if (value == wanted)
        return false;
    value = wanted;
    return true;
}

} // namespace

// A thread that runs the work handed to it one piece at a time, in order. Stopping it lets the work handed over so
// far run first.
class ApacheStatusMonitor::SerialQueue {
public:
    SerialQueue(const QString& name, QThread::Priority priority)
    {
        m_thread.setObjectName(name);
        m_context.moveToThread(&m_thread);
        m_thread.start(priority);
    }

    ~SerialQueue() { stop(); }

    void stop()
    {
        if (m_thread.isFinished())
            return;
        // The timers that live on the thread must be stopped there.
        QMetaObject::invokeMethod(&m_context, HandedOver([this] { qDeleteAll(m_context.children()); }),
                                  Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        takeOver();
    }

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(std::function<void()> work)
    {
        QMetaObject::invokeMethod(&m_context, HandedOver(std::move(work)), Qt::QueuedConnection);
    }

    // The object that timers of this thread hang from.
    QObject* context() { return &m_context; }

private:
    QThread m_thread;
    QObject m_context;
};

ApacheStatusMonitor& ApacheStatusMonitor::shared()
{
    static ApacheStatusMonitor* const monitor = [] {
        // Made here, so that the shared objects the poll thread reads belong to the main thread, not to that one.
        ConfigStore::shared();
        AccountSites::shared();
        ConfigFileManager::shared();
        const auto account = ConfigFileManager::currentUserAndGroup();
        auto* made = new ApacheStatusMonitor(
            {.vhostsPath = [] { return ConfigStore::shared().config().vhostsPath; },
             .isConverted = [] { return AccountSites::shared().isConverted(); },
             .activeAccount = [] { return RootAccess::live().activeAccount(); },
             .userName = account ? account->first : qEnvironmentVariable("USER"),
             .configTest =
                 [] {
                     return ApacheConfigDiagnostics::configTest(ConfigStore::shared().config().apacheRestartCommand);
                 },
             .diagnose =
                 [](const QString& output) {
                     return ApacheConfigDiagnostics::diagnose(
                         output, {.domains = ConfigFileManager::shared().parseDomains(),
                                  .vhostsPath = ConfigFileManager::shared().vhostsPath(),
                                  .converted = AccountSites::shared().isConverted(),
                                  .restartCommand = ConfigStore::shared().config().apacheRestartCommand});
                 }},
            QCoreApplication::instance());
        made->refreshNow();
        return made;
    }();
    return *monitor;
}

ApacheStatusMonitor::ApacheStatusMonitor(Setting setting, QObject* parent)
    : QObject(parent)
    , m_setting(std::move(setting))
    , m_pollQueue(std::make_unique<SerialQueue>(QStringLiteral("vintora.apache-poll"), QThread::LowPriority))
    , m_diagnosisQueue(
          std::make_unique<SerialQueue>(QStringLiteral("vintora.apache-diagnosis"), QThread::InheritPriority))
{
}

ApacheStatusMonitor::~ApacheStatusMonitor()
{
    // The work on both threads uses the settings and the queues themselves: it ends before anything goes.
    m_pollQueue->stop();
    m_diagnosisQueue->stop();
}

void ApacheStatusMonitor::refreshNow()
{
    m_pollQueue->post([this] { pollAndPublish(); });
}

void ApacheStatusMonitor::startWatching()
{
    m_pollQueue->post([this] {
        if (m_watchTimer)
            return;
        m_watchTimer = new QTimer(m_pollQueue->context());
        m_watchTimer->setInterval(m_setting.pollInterval);
        m_watchTimer->setTimerType(Qt::CoarseTimer);
        connect(m_watchTimer, &QTimer::timeout, m_pollQueue->context(), [this] { pollAndPublish(); });
        m_watchTimer->start();
    });
}

void ApacheStatusMonitor::stopWatching()
{
    m_pollQueue->post([this] { delete std::exchange(m_watchTimer, nullptr); });
}

ApacheStatusMonitor::Poll ApacheStatusMonitor::poll() const
{
    Poll seen{.processes = judge(m_setting.httpdPrograms(), m_setting.vhostsPath())};
    if (m_setting.isConverted()) {
        const std::optional<QString> active = m_setting.activeAccount();
        if (active && !active->isEmpty() && *active != m_setting.userName)
            seen.otherAccountLive = active;
    }
    return seen;
}

void ApacheStatusMonitor::pollAndPublish()
{
    const Poll seen = poll();
    QMetaObject::invokeMethod(this, HandedOver([this, seen] { publishPoll(seen); }), Qt::QueuedConnection);
}

void ApacheStatusMonitor::publishPoll(const Poll& seen)
{
    const bool wasRunning = m_isRunning;
    const std::optional<bool> lastSeen = std::exchange(m_lastSeenRunning, seen.processes.isRunning);

    bool anyChange = assign(m_isRunning, seen.processes.isRunning);
    anyChange |= assign(m_systemApacheConflict, seen.processes.systemApacheConflict);
    anyChange |= assign(m_otherAccountLive, seen.otherAccountLive);
    if (m_lastReloadDate)
        anyChange |= assign(m_lastReloadAgo, std::optional(relativeString(*m_lastReloadDate, m_setting.clock->now())));

    if (m_isRunning) {
        // Only Apache coming back up shows that the failure is over: a rejected restart leaves the old one running.
        if (m_configFailure && lastSeen.has_value() && !*lastSeen) {
            m_configFailure.reset();
            anyChange = true;
        }
    } else {
        const bool due =
            !m_lastDiagnosisDate || m_lastDiagnosisDate->msecsTo(m_setting.clock->now()) > rediagnoseMilliseconds;
        if (due || wasRunning)
            refreshDiagnosis();
    }

    if (anyChange)
        emit changed();
    emit polled();
}

void ApacheStatusMonitor::refreshDiagnosis()
{
    m_lastDiagnosisDate = m_setting.clock->now();
    m_diagnosisQueue->post([this] {
        const auto result = m_setting.configTest();
        std::optional<ApacheConfigDiagnosis> diagnosis;
        if (result && !result->ok)
            diagnosis = m_setting.diagnose(result->output);
        QMetaObject::invokeMethod(this, HandedOver([this, result, diagnosis] {
                                      // A test that could not run proves nothing, so whatever is shown stays.
                                      if (!result)
                                          return;
                                      if (result->ok)
                                          setFailure(std::nullopt);
                                      else
                                          publish(diagnosis);
                                  }),
                                  Qt::QueuedConnection);
    });
}

void ApacheStatusMonitor::publish(const std::optional<ApacheConfigDiagnosis>& diagnosis)
{
    if (diagnosis && m_dismissedSignature == diagnosis->signature())
        return;
    setFailure(diagnosis);
}

void ApacheStatusMonitor::setFailure(std::optional<ApacheConfigDiagnosis> failure)
{
    m_configFailure = std::move(failure);
    emit changed();
}

void ApacheStatusMonitor::recordReload()
{
    m_lastReloadDate = m_setting.clock->now();
    m_dismissedSignature.reset();
    QMetaObject::invokeMethod(this, [this] { setFailure(std::nullopt); }, Qt::QueuedConnection);
    m_pollQueue->post(
        [this] { QTimer::singleShot(m_setting.repollDelay, m_pollQueue->context(), [this] { pollAndPublish(); }); });
}

void ApacheStatusMonitor::recordRestartFailure(const QString& output)
{
    QMetaObject::invokeMethod(this, HandedOver([this, output] {
                                  m_dismissedSignature.reset();
                                  publish(m_setting.diagnose(output));
                              }),
                              Qt::QueuedConnection);
}

void ApacheStatusMonitor::dismissFailure()
{
    m_dismissedSignature = m_configFailure ? std::optional(m_configFailure->signature()) : std::optional<QString>();
    setFailure(std::nullopt);
}

ApacheStatusMonitor::Processes ApacheStatusMonitor::judge(const QStringList& programs, const QString& vhostsPath)
{
    const bool systemRuns = programs.contains(systemHttpd);
    const bool managesSystemApache = vhostsPath.startsWith(QStringLiteral("/private/etc/apache2"))
                                     || vhostsPath.startsWith(QStringLiteral("/etc/apache2"));
    if (managesSystemApache)
        return {.isRunning = systemRuns, .systemApacheConflict = false};
    const bool managedRuns =
        std::any_of(programs.begin(), programs.end(), [](const QString& program) { return program != systemHttpd; });
    return {.isRunning = managedRuns, .systemApacheConflict = systemRuns};
}

QString ApacheStatusMonitor::relativeString(const QDateTime& from, const QDateTime& now)
{
    // Whole seconds, cut toward zero; an invalid time reads as no time at all.
    const qint64 seconds = from.msecsTo(now) / 1000;
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return QStringLiteral("%1m ago").arg(seconds / 60);
    return QStringLiteral("%1h ago").arg(seconds / 3600);
}

QStringList ApacheStatusMonitor::runningHttpdPrograms()
{
    QStringList programs;
    for (const pid_t pid : processIDs(QStringLiteral("httpd")))
        programs << programPath(pid).value_or(systemHttpd);
    return programs;
}
