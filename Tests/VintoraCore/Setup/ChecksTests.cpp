#include "FakeSystem.h"
#include "Kit/Matchers.h"
#include "Kit/Printing.h"
#include "VintoraCore/Records/PoolName.h"
#include "VintoraCore/Setup/EnvironmentHealth.h"
#include "VintoraCore/Setup/StackCheck.h"

#include <gmock/gmock.h>

#include <limits>

using testing::ElementsAre;
using Kind = RecipeStep::Kind;

TEST(StackCheck, KeepsTheStepsThatSitesNeed)
{
    const QList<StackCheck::Item> items{
        {RecipeStep::brewInstall(QStringLiteral("mailpit")), false},
        {RecipeStep::brewInstall(QStringLiteral("mariadb")), false},
        {RecipeStep::note(QStringLiteral("n")), false},
        {RecipeStep(Kind::shellProfile), false},
        {RecipeStep(Kind::administratorAccess), false},
        {RecipeStep(Kind::startMailpit), false},
        {RecipeStep(Kind::startApache), false},
        {RecipeStep(Kind::installHomebrew), true},
    };
    const QList<RecipeStep> missing = StackCheck::missingEssentials(items);
    EXPECT_THAT(missing,
                ElementsAre(RecipeStep::brewInstall(QStringLiteral("mariadb")), RecipeStep(Kind::startApache)));

    const QList<RecipeStep> services{RecipeStep(Kind::startApache), RecipeStep(Kind::startMariaDB),
                                     RecipeStep(Kind::configureApache)};
    EXPECT_THAT(StackCheck::withoutStartingServices(services, 179.9), ElementsAre(RecipeStep(Kind::configureApache)));
    EXPECT_EQ(StackCheck::withoutStartingServices(services, 180), services);
    EXPECT_EQ(StackCheck::withoutStartingServices(services, std::numeric_limits<double>::infinity()), services);

    EXPECT_EQ(StackCheck::bannerText({}), "");
    EXPECT_EQ(StackCheck::bannerText({RecipeStep(Kind::startApache)}),
              "Setup is not finished (1 step left: Start Apache (now and after every restart)).");
    EXPECT_EQ(StackCheck::bannerText(
                  {RecipeStep(Kind::installHomebrew), RecipeStep(Kind::startApache), RecipeStep(Kind::startMariaDB)}),
              "Setup is not finished (3 steps left, starting with: Install Homebrew).");
}

TEST(StackCheck, ChecksTheWholeStackWhenTheStoredPHPIsGone)
{
    // A default that the catalog dropped must not turn the check into one note that always counts as done.
    FakeSystem mac;
    mac.brewInstalled();
    mac.config.defaultPHPVersion = QStringLiteral("5.6");
    mac.runner.failOn(QStringLiteral("pgrep"), QString());
    const QList<StackCheck::Item> items = StackCheck::live(std::nullopt, mac.system);
    ASSERT_EQ(items.size(), 15);
    EXPECT_THAT(StackCheck::missingEssentials(items), testing::Contains(RecipeStep(Kind::startApache)));
}

TEST(StackCheck, CountsAnyInstalledPHPOfTheCatalog)
{
    FakeSystem mac;
    mac.brewInstalled();
    mac.runner.on(QStringLiteral("list --formula"), QStringLiteral("httpd\nphp@8.2\n"));
    const QList<PHPVersion> catalog = PHPCatalog::load();
    const auto items = StackCheck::live(catalog.first().version, mac.system);
    const auto php =
        std::ranges::find(items, RecipeStep::brewInstall(catalog.first().formula), &StackCheck::Item::step);
    ASSERT_NE(php, items.end());
    EXPECT_TRUE(php->done);
}

namespace {

// Answers the report's questions from fields, and counts what it was asked.
struct FakeProbe final : HealthProbe {
    std::optional<QString> prefix = QStringLiteral("/opt/homebrew");
    QSet<QString> formulae{QStringLiteral("mailpit"), QStringLiteral("php@8.2")};
    QSet<QString> modules{QStringLiteral("proxy_module"), QStringLiteral("proxy_fcgi_module")};
    Agent fpm = Agent::running;
    Agent mail = Agent::running;
    QMap<int, qint64> listeners;
    std::optional<qint64> mailPID = 7;
    QSet<int> busyPorts;
    QSet<QString> sockets;
    bool apache = true;
    QStringList asked;

    std::optional<QString> brewPrefix() override { return prefix; }
    QSet<QString> installedFormulae() override { return formulae; }
    QSet<QString> loadedApacheModules() override
    {
        asked.append(QStringLiteral("modules"));
        return modules;
    }
    Agent fpmAgent(const QString&) override { return fpm; }
    bool socketExists(const QString& path) override { return sockets.contains(path); }
    Agent mailpitAgent() override { return mail; }
    bool portInUse(int port) override { return busyPorts.contains(port); }
    std::optional<qint64> mailpitAgentPID() override { return mailPID; }
    std::optional<qint64> listenerPID(int port) override
    {
        return listeners.contains(port) ? std::optional(listeners.value(port)) : std::nullopt;
    }
    QString currentUserName() override { return QStringLiteral("dev"); }
    bool apacheRunning() override { return apache; }
};

EnvironmentHealth::Arguments sites(const QMap<QString, QString>& versions)
{
    EnvironmentHealth::Arguments arguments;
    for (auto site = versions.begin(); site != versions.end(); ++site)
        arguments.environments.insert(site.key(), SiteEnvironment{.phpVersion = site.value()});
    arguments.catalog = {{QStringLiteral("8.3"), QStringLiteral("php@8.3")},
                         {QStringLiteral("8.2"), QStringLiteral("php@8.2")}};
    arguments.runDir = QStringLiteral("/run");
    arguments.mailEnabled = true;
    return arguments;
}

std::optional<HealthCheck> checkNamed(const QList<HealthCheck>& checks, const QString& id)
{
    for (const HealthCheck& check : checks)
        if (check.id == id)
            return check;
    return std::nullopt;
}

QStringList ids(const QList<HealthCheck>& checks)
{
    QStringList all;
    for (const HealthCheck& check : checks)
        all.append(check.id);
    return all;
}

} // namespace

TEST(EnvironmentHealth, EndsAtAMissingHomebrew)
{
    FakeProbe probe;
    probe.prefix.reset();
    const auto checks = EnvironmentHealth::evaluate(probe, sites({{"shop.test", "8.2"}}));
    ASSERT_EQ(checks.size(), 1);
    EXPECT_FALSE(checks.first().ok);
    EXPECT_THAT(checks.first().detail, ContainsText("Install it from https://brew.sh with: /bin/bash -c"));
    EXPECT_TRUE(probe.asked.isEmpty());

    FakeProbe quiet;
    quiet.formulae.clear();
    EXPECT_THAT(ids(EnvironmentHealth::evaluate(quiet, {})), ElementsAre("brew"));
    EXPECT_TRUE(quiet.asked.isEmpty());
}

TEST(EnvironmentHealth, OrdersVersionsServicesAndSockets)
{
    FakeProbe probe;
    const auto checks =
        EnvironmentHealth::evaluate(probe, sites({{"b.test", "8.3"}, {"a.test", "8.10"}, {"c.test", "8.3"}}));
    EXPECT_THAT(ids(checks),
                ElementsAre("brew", "apache-fcgi", "php-8.10", "php-8.3", "fpm-8.10", "fpm-8.3", "socket-a.test",
                            "socket-b.test", "socket-c.test", "mailpit", "mailpit-agent", "mailpit-port"));
    EXPECT_EQ(checkNamed(checks, "php-8.10")->detail,
              "PHP 8.10 is not in the supported PHP catalog. Pick another version with `vnta php <site> <version>`.");
    EXPECT_EQ(checkNamed(checks, "php-8.3")->detail, "PHP 8.3 is not installed. Run `vnta stack install --php 8.3`.");
    EXPECT_EQ(checkNamed(checks, "socket-b.test")->detail,
              "No PHP socket for b.test. Re-save the site, or run `vnta php b.test 8.3`.");

    probe.sockets.insert("/run/fpm-" + poolName(QStringLiteral("b.test")) + ".sock");
    probe.modules.remove(QStringLiteral("proxy_fcgi_module"));
    const auto again = EnvironmentHealth::evaluate(probe, sites({{"b.test", "8.3"}}));
    EXPECT_TRUE(checkNamed(again, "socket-b.test")->ok);
    EXPECT_EQ(checkNamed(again, "apache-fcgi")->detail,
              "Apache is missing proxy_fcgi_module. Run `vnta stack install`.");
}

TEST(EnvironmentHealth, FailsALoadedServiceWhoseProgramIsDead)
{
    FakeProbe probe;
    probe.fpm = HealthProbe::Agent::notRunning;
    probe.mail = HealthProbe::Agent::notRunning;
    const auto checks = EnvironmentHealth::evaluate(probe, sites({{"shop.test", "8.2"}}));
    EXPECT_FALSE(checkNamed(checks, "fpm-8.2")->ok);
    EXPECT_EQ(checkNamed(checks, "fpm-8.2")->detail,
              "The PHP 8.2 FPM service is not running. Save any site that uses PHP 8.2 in Vintora, or run `vnta php "
              "<site> 8.2`.");
    EXPECT_EQ(checkNamed(checks, "mailpit-agent")->detail,
              "The Mailpit service is not running. Run `vnta mail start`.");

    probe.fpm = HealthProbe::Agent::notLoaded;
    EXPECT_THAT(checkNamed(EnvironmentHealth::evaluate(probe, sites({{"shop.test", "8.2"}})), "fpm-8.2")->detail,
                ContainsText("is not loaded"));
}

TEST(EnvironmentHealth, FailsHomebrewsApacheWhenItIsDead)
{
    FakeProbe probe;
    probe.apache = false;
    EXPECT_THAT(ids(EnvironmentHealth::evaluate(probe, sites({}))), ElementsAre("brew"));

    EnvironmentHealth::Arguments homebrew = sites({});
    homebrew.vhostsPath = QStringLiteral("/opt/homebrew/etc/httpd/extra/httpd-vhosts.conf");
    const auto checks = EnvironmentHealth::evaluate(probe, homebrew);
    EXPECT_THAT(ids(checks), ElementsAre("brew", "apache-running"));
    EXPECT_EQ(checks.last(), (HealthCheck{"apache-running", "Apache", false,
                                          "Apache is not running. Run `vnta stack install` to start it."}));
}

TEST(EnvironmentHealth, NamesTheMailPortThatAnotherProgramHolds)
{
    for (const auto& [name, agent, listeners, busy, failing] : {
             std::tuple{"ours on both", HealthProbe::Agent::running, QMap<int, qint64>{{1025, 7}, {8025, 7}},
                        QSet<int>{}, 0},
             std::tuple{"another on 1025", HealthProbe::Agent::running, QMap<int, qint64>{{1025, 9}}, QSet<int>{},
                        1025},
             std::tuple{"another on 8025", HealthProbe::Agent::running, QMap<int, qint64>{{1025, 7}, {8025, 9}},
                        QSet<int>{}, 8025},
             std::tuple{"not loaded, 8025 taken", HealthProbe::Agent::notLoaded, QMap<int, qint64>{}, QSet<int>{8025},
                        8025},
         }) {
        SCOPED_TRACE(name);
        FakeProbe probe;
        probe.mail = agent;
        probe.listeners = listeners;
        probe.busyPorts = busy;
        const auto port = checkNamed(EnvironmentHealth::evaluate(probe, sites({{"shop.test", "8.2"}})), "mailpit-port");
        EXPECT_EQ(port->ok, failing == 0);
        if (failing)
            EXPECT_THAT(port->detail, ContainsText("Port " + QString::number(failing) + " is in use"));
    }
}

TEST(EnvironmentHealth, ChecksNginxOnlyWhenASiteUsesIt)
{
    FakeProbe probe;
    EnvironmentHealth::Arguments arguments = sites({});
    arguments.nginxSites = {QStringLiteral("shop.test")};
    arguments.nginxNeedsHTTPS = true;
    probe.busyPorts = {18080};
    const auto checks = EnvironmentHealth::evaluate(probe, arguments);
    EXPECT_THAT(ids(checks),
                ElementsAre("brew", "nginx-installed", "apache-proxy-http", "nginx-agent", "nginx-listening"));
    EXPECT_THAT(checkNamed(checks, "nginx-listening")->detail, ContainsText("port 18443"));
    EXPECT_THAT(probe.asked, ElementsAre("modules"));
}
