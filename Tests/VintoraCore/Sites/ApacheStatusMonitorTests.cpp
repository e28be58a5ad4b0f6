#include "VintoraCore/Sites/ApacheStatusMonitor.h"

#include "Kit/EventLoop.h"
#include "Kit/FakeClock.h"
#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"

#include <QFile>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>

using namespace std::chrono_literals;
using testing::ElementsAre;
using Processes = ApacheStatusMonitor::Processes;
using TestResult = ApacheConfigDiagnostics::TestResult;

namespace {

const QString brewHttpd = QStringLiteral("/opt/homebrew/opt/httpd/bin/httpd");
const QString systemHttpd = QStringLiteral("/usr/sbin/httpd");
const QString brewVhosts = QStringLiteral("/opt/homebrew/etc/httpd/extra/httpd-vhosts.conf");

std::optional<TestResult> failing(const QString& output)
{
    return TestResult{.ok = false, .output = output};
}
const std::optional<TestResult> passing = TestResult{.ok = true, .output = "Syntax OK"};
const std::optional<TestResult> impossible;

// The monitor over a scripted process table and configuration test. Every change it announces is written down as
// the failure summary it left ("-" for none), so that a test reads the banner's whole history.
class ApacheStatusMonitorTest : public testing::Test {
protected:
    ApacheStatusMonitorTest()
    {
        QObject::connect(&m_monitor, &ApacheStatusMonitor::polled, [this] { ++m_polls; });
        QObject::connect(&m_monitor, &ApacheStatusMonitor::changed, [this] {
            const auto& failure = m_monitor.configFailure();
            m_changes << (failure ? failure->summary : QStringLiteral("-"));
        });
    }

    ApacheStatusMonitor::Setting setting()
    {
        return {.httpdPrograms =
                    [this] {
                        const std::lock_guard lock(m_mutex);
                        return m_programs;
                    },
                .vhostsPath = [] { return brewVhosts; },
                .isConverted = [this] { return m_converted.load(); },
                .activeAccount =
                    [this] {
                        const std::lock_guard lock(m_mutex);
                        return m_active;
                    },
                .userName = "alice",
                .configTest =
                    [this] {
                        const std::lock_guard lock(m_mutex);
                        ++m_testsRun;
                        if (m_tests.empty())
                            return passing;
                        auto next = m_tests.front();
                        m_tests.pop_front();
                        return next;
                    },
                .diagnose =
                    [](const QString& output) {
                        return std::optional(
                            ApacheConfigDiagnosis{.rawOutput = output, .summary = output, .hints = {"Check it."}});
                    },
                .clock = &m_clock,
                .pollInterval = 1ms,
                .repollDelay = 0ms};
    }

    // One poll that sees `programs`, waited for until the main thread has taken it in.
    void pollSeeing(const QStringList& programs)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_programs = programs;
        }
        const int before = m_polls;
        m_monitor.refreshNow();
        ASSERT_TRUE(processEventsUntil([&] { return m_polls > before; }));
    }

    void scriptTests(std::initializer_list<std::optional<TestResult>> results)
    {
        const std::lock_guard lock(m_mutex);
        m_tests.insert(m_tests.end(), results);
    }

    void awaitChanges(qsizetype count)
    {
        ASSERT_TRUE(processEventsUntil([&] { return m_changes.size() >= count; }))
            << "changes so far: " << m_changes.join(' ').toStdString();
    }

    std::mutex m_mutex;
    QStringList m_programs;
    std::optional<QString> m_active;
    std::atomic<bool> m_converted = false;
    std::deque<std::optional<TestResult>> m_tests;
    std::atomic<int> m_testsRun = 0;
    FakeClock m_clock;
    int m_polls = 0;
    QStringList m_changes;
    // Last, so that its threads end before the fakes go.
    ApacheStatusMonitor m_monitor{setting()};
};

} // namespace

TEST(ApacheStatusMonitorJudge, TellsTheManagedApacheFromMacOSsOwn)
{
    struct Case {
        const char* name;
        QStringList programs;
        QString vhostsPath;
        Processes expected;
    };
    const QString systemVhosts = "/private/etc/apache2/extra/httpd-vhosts.conf";
    for (const auto& [name, programs, vhostsPath, expected] : {
             Case{"no httpd at all", {}, brewVhosts, {false, false}},
             Case{"Homebrew's master and workers", {brewHttpd, brewHttpd}, brewVhosts, {true, false}},
             Case{"both Apaches", {brewHttpd, systemHttpd}, brewVhosts, {true, true}},
             Case{"only macOS's, which holds the ports", {systemHttpd}, brewVhosts, {false, true}},
             Case{"macOS's own managed and running", {systemHttpd}, systemVhosts, {true, false}},
             Case{"macOS's own managed, Homebrew's running", {brewHttpd}, systemVhosts, {false, false}},
             Case{"macOS's own under /etc", {systemHttpd}, "/etc/apache2/other/sites.conf", {true, false}},
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ApacheStatusMonitor::judge(programs, vhostsPath), expected);
    }
}

TEST(ApacheStatusMonitorRelativeTime, CountsWholeMinutesThenWholeHours)
{
    const QDateTime reload(QDate(2026, 3, 1), QTime(12, 0));
    for (const auto& [elapsed, text] :
         {std::pair{-5'000LL, "just now"}, std::pair{59'900LL, "just now"}, std::pair{60'000LL, "1m ago"},
          std::pair{3'599'000LL, "59m ago"}, std::pair{3'600'000LL, "1h ago"}, std::pair{172'800'000LL, "48h ago"}}) {
        SCOPED_TRACE(elapsed);
        EXPECT_EQ(ApacheStatusMonitor::relativeString(reload, reload.addMSecs(elapsed)), text);
    }
    EXPECT_EQ(ApacheStatusMonitor::relativeString(QDateTime(), reload), "just now");
}

TEST_F(ApacheStatusMonitorTest, FollowsApacheAndAnnouncesOnlyRealChanges)
{
    pollSeeing({brewHttpd, brewHttpd});
    EXPECT_TRUE(m_monitor.isRunning());
    pollSeeing({brewHttpd});
    EXPECT_THAT(m_changes, ElementsAre("-")) << "the same state again is no change";

    pollSeeing({systemHttpd});
    EXPECT_FALSE(m_monitor.isRunning());
    EXPECT_TRUE(m_monitor.systemApacheConflict()) << "another program holds the ports";

    pollSeeing({brewHttpd, systemHttpd});
    EXPECT_TRUE(m_monitor.isRunning());
    EXPECT_TRUE(m_monitor.systemApacheConflict());
    EXPECT_EQ(m_monitor.lastReloadAgo(), std::nullopt);
}

TEST_F(ApacheStatusMonitorTest, NamesTheOtherAccountOnlyWhenItsSitesAreLive)
{
    m_active = "bob";
    pollSeeing({brewHttpd});
    EXPECT_EQ(m_monitor.otherAccountLive(), std::nullopt) << "one account alone has no other";

    m_converted = true;
    pollSeeing({brewHttpd});
    EXPECT_EQ(m_monitor.otherAccountLive(), "bob");

    m_active = "alice";
    pollSeeing({brewHttpd});
    EXPECT_EQ(m_monitor.otherAccountLive(), std::nullopt);
}

TEST_F(ApacheStatusMonitorTest, DiagnosesADownApacheAtOnceThenEveryFiveMinutesOrWhenItHasJustStopped)
{
    scriptTests({failing("first"), failing("five minutes on"), failing("stopped again")});

    pollSeeing({});
    awaitChanges(1);
    m_clock.advance(5s);
    pollSeeing({});
    m_clock.advance(300s);
    pollSeeing({}); // 305 seconds after the first test
    awaitChanges(2);
    m_clock.advance(5s);
    pollSeeing({});
    pollSeeing({brewHttpd});
    pollSeeing({});
    awaitChanges(5);

    // A test more or less than these would have shown the scripted failures out of turn.
    EXPECT_THAT(m_changes, ElementsAre("first", "five minutes on", "-", "-", "stopped again"));
    EXPECT_EQ(m_testsRun, 3);
}

TEST_F(ApacheStatusMonitorTest, AFailedRestartStaysWhileTheOldApacheServesUntilApacheComesBackUp)
{
    pollSeeing({brewHttpd});
    m_monitor.recordRestartFailure("AH00526: Syntax error on line 12");
    awaitChanges(2);
    pollSeeing({brewHttpd});
    pollSeeing({brewHttpd});
    EXPECT_EQ(m_monitor.configFailure()->summary, "AH00526: Syntax error on line 12");

    scriptTests({failing("re-checked"), impossible, failing("still down")});
    m_monitor.refreshDiagnosis();
    awaitChanges(3);
    pollSeeing({brewHttpd});
    EXPECT_EQ(m_monitor.configFailure()->summary, "re-checked") << "a re-check's failure stays too";

    pollSeeing({}); // just stopped: its test cannot run, which proves nothing
    m_monitor.refreshDiagnosis();
    awaitChanges(5);
    pollSeeing({brewHttpd});
    EXPECT_THAT(m_changes,
                ElementsAre("-", "AH00526: Syntax error on line 12", "re-checked", "re-checked", "still down", "-"));
    EXPECT_EQ(m_monitor.configFailure(), std::nullopt);
}

TEST_F(ApacheStatusMonitorTest, ADismissedFailureStaysHiddenUntilARestartFailsAgain)
{
    m_monitor.recordRestartFailure("port 80 in use");
    awaitChanges(1);
    m_monitor.dismissFailure();
    scriptTests({failing("port 80 in use"), failing("no such folder")});
    m_monitor.refreshDiagnosis();
    m_monitor.refreshDiagnosis();
    awaitChanges(3);

    m_monitor.recordRestartFailure("port 80 in use");
    awaitChanges(4);
    EXPECT_THAT(m_changes, ElementsAre("port 80 in use", "-", "no such folder", "port 80 in use"));
}

TEST_F(ApacheStatusMonitorTest, AReloadOrAPassingTestClearsTheFailureAndAReloadForgetsTheDismissal)
{
    m_monitor.recordRestartFailure("broken");
    awaitChanges(1);
    scriptTests({passing});
    m_monitor.refreshDiagnosis();
    awaitChanges(2);

    m_monitor.recordRestartFailure("broken");
    awaitChanges(3);
    m_monitor.dismissFailure();
    const int polls = m_polls;
    m_monitor.recordReload();
    ASSERT_TRUE(processEventsUntil([&] { return m_polls > polls; })) << "a reload is followed by a poll";
    EXPECT_EQ(m_monitor.lastReloadAgo(), "just now");

    scriptTests({failing("broken")});
    m_monitor.refreshDiagnosis();
    ASSERT_TRUE(processEventsUntil([&] { return m_monitor.configFailure().has_value(); }));

    m_clock.advance(90min);
    pollSeeing({brewHttpd});
    EXPECT_EQ(m_monitor.lastReloadAgo(), "1h ago");
}

TEST_F(ApacheStatusMonitorTest, WatchingPollsOnItsOwnUntilStopped)
{
    m_monitor.startWatching();
    m_monitor.startWatching();
    ASSERT_TRUE(processEventsUntil([&] { return m_polls >= 3; }));
    m_monitor.stopWatching();
    m_monitor.stopWatching();
    pollSeeing({brewHttpd});
}

TEST(ApacheStatusMonitorProcesses, ReadsTheProgramThatAnHttpdWasStartedThrough)
{
    const TemporaryFolder folder;
    const QString httpd = folder.file("httpd");
    ASSERT_TRUE(QFile::link(QStringLiteral("/bin/sleep"), httpd));
    QProcess apache;
    apache.start(httpd, {QStringLiteral("30")});
    ASSERT_TRUE(apache.waitForStarted());

    EXPECT_TRUE(ApacheStatusMonitor::runningHttpdPrograms().contains(httpd));
    apache.kill();
    apache.waitForFinished();
}
