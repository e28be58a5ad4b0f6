#include "VintoraCore/Setup/EnvironmentHealth.h"

#include "VintoraCore/Apache/ApacheBaseConfig.h"
#include "VintoraCore/Apache/ApacheModules.h"
#include "VintoraCore/Mail/MailpitManager.h"
#include "VintoraCore/Privileged/PrivilegedAccess.h"
#include "VintoraCore/Records/PoolName.h"
#include "VintoraCore/Setup/BaseStack.h"
#include "VintoraCore/Setup/MariaDBService.h"
#include "VintoraCore/Sites/AccountSites.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Support/FileOwner.h"
#include "VintoraCore/Support/LaunchAgents.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <unistd.h>

QString HealthProbe::currentUserName()
{
    return accountName(::getuid()).value_or(qEnvironmentVariable("USER"));
}

bool HealthProbe::portInUse(int)
{
    return false;
}

std::optional<qint64> HealthProbe::listenerPID(int)
{
    return std::nullopt;
}

LiveProbe::LiveProbe(CommandRunning& runner)
    : m_runner(runner)
{
}

bool LiveProbe::accountsMode()
{
    return AccountSites::shared().isConverted();
}

std::optional<QString> LiveProbe::liveAccount()
{
    return PrivilegedAccess::shared().activeAccount();
}

std::optional<QString> LiveProbe::brewPrefix()
{
    return BrewManager::shared().prefix();
}

QSet<QString> LiveProbe::installedFormulae()
{
    try {
        return BrewManager::shared().installedFormulae();
    } catch (const Error&) {
        // The checks that need a formula then fail as "not installed", which is what the user can act on.
        return {};
    }
}

QSet<QString> LiveProbe::loadedApacheModules()
{
    const auto prefix = brewPrefix();
    if (!prefix)
        return {};
    return ApacheModules::queryModules(*prefix + QStringLiteral("/bin/httpd"), m_runner)
        .loaded.value_or(QSet<QString>());
}

HealthProbe::Agent LiveProbe::agent(const QString& label)
{
    const LaunchAgents agents(m_runner, QDir::homePath() + QStringLiteral("/Library/LaunchAgents"),
                              QStringLiteral("gui/%1").arg(::getuid()));
    const auto description = agents.description(label);
    if (!description)
        return Agent::notLoaded;
    return parseAgentPID(*description) ? Agent::running : Agent::notRunning;
}

HealthProbe::Agent LiveProbe::fpmAgent(const QString& version)
{
    return agent("org.vintora.fpm." + version);
}

bool LiveProbe::socketExists(const QString& path)
{
    return QFileInfo::exists(path);
}

std::optional<QString> LiveProbe::apacheConfiguredUser()
{
    const auto text = apacheConfText();
    if (!text)
        return std::nullopt;
    return ApacheModules::configuredUser(*text).value_or(QString());
}

std::optional<QString> LiveProbe::apacheConfText()
{
    const auto prefix = brewPrefix();
    if (!prefix)
        return std::nullopt;
    return ApacheBaseConfig::readUtf8(*prefix + QStringLiteral("/etc/httpd/httpd.conf"));
}

ApacheBaseConfig::IncludedFiles LiveProbe::apacheIncludedFiles()
{
    return ApacheBaseConfig::IncludedFiles::live();
}

HealthProbe::Agent LiveProbe::mailpitAgent()
{
    return agent(QStringLiteral("org.vintora.mailpit"));
}

bool LiveProbe::portInUse(int port)
{
    return isListening(QStringLiteral("127.0.0.1"), port, 1);
}

std::optional<qint64> LiveProbe::mailpitAgentPID()
{
    try {
        return parseAgentPID(
            m_runner.run(QStringLiteral("launchctl print gui/%1/org.vintora.mailpit").arg(::getuid())));
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::optional<qint64> LiveProbe::listenerPID(int port)
{
    try {
        return parseListenerPID(m_runner.run(QStringLiteral("lsof -nP -iTCP:%1 -sTCP:LISTEN -Fp").arg(port)));
    } catch (const Error&) {
        // lsof fails when nothing listens.
        return std::nullopt;
    }
}

HealthProbe::Agent LiveProbe::nginxAgent()
{
    return agent(QStringLiteral("org.vintora.nginx"));
}

bool LiveProbe::mariaDBAnswering()
{
    const auto prefix = brewPrefix();
    return prefix && MariaDBService::isRunning(*prefix, m_runner);
}

bool LiveProbe::apacheRunning()
{
    return ApacheStartNote::isRunning(m_runner);
}

namespace EnvironmentHealth {

namespace {

using Agent = HealthProbe::Agent;

HealthCheck check(const QString& id, const QString& title, bool ok, const QString& passed, const QString& failed)
{
    return {id, title, ok, ok ? passed : failed};
}

// A loaded agent whose program is not running fails as "not running" rather than "not loaded".
HealthCheck agentCheck(const QString& id, const QString& title, Agent agent, const QString& passed,
                       const QString& notLoaded)
{
    QString failed = notLoaded;
    if (agent == Agent::notRunning)
        failed.replace(QStringLiteral("is not loaded"), QStringLiteral("is not running"));
    return check(id, title, agent == Agent::running, passed, failed);
}

std::optional<HealthCheck> apacheUser(HealthProbe& probe)
{
    const QString title = QStringLiteral("Apache user");
    if (probe.accountsMode()) {
        const QString me = probe.currentUserName();
        const auto live = probe.liveAccount();
        return check(
            QStringLiteral("apache-user"), title, !live || *live == me,
            QStringLiteral("Apache runs as the account whose sites are live, so it can reach the PHP sockets."),
            live.value_or(QString())
                + QStringLiteral("'s sites are live, so Apache runs as that account. Your sites go live "
                                 "when this account is in front."));
    }
    const auto configured = probe.apacheConfiguredUser();
    if (!configured)
        return std::nullopt;
    const QString me = probe.currentUserName();
    const QString prefix = probe.brewPrefix().value_or(QStringLiteral("/opt/homebrew"));
    return check(QStringLiteral("apache-user"), title, *configured == me,
                 "Apache runs as " + me + ", so it can reach the PHP sockets.",
                 "Apache runs as " + (configured->isEmpty() ? QStringLiteral("an unset user") : *configured)
                     + ", but PHP-FPM sockets live in your 0700 user folder and only " + me
                     + " can reach them. Set `User " + me + "` and `Group staff` in " + prefix
                     + "/etc/httpd/httpd.conf, then restart Apache.");
}

HealthCheck phpCheck(const QString& version, const QList<PHPVersion>& catalog, const QSet<QString>& formulae)
{
    const QString id = "php-" + version;
    const QString title = "PHP " + version;
    const auto entry = std::ranges::find(catalog, version, &PHPVersion::version);
    if (entry == catalog.end())
        return {id, title, false,
                "PHP " + version
                    + " is not in the supported PHP catalog. Pick another version with `vnta php <site> <version>`."};
    return check(id, title, formulae.contains(entry->formulaName()), "PHP " + version + " is installed.",
                 "PHP " + version + " is not installed. Run `vnta stack install --php " + version + "`.");
}

HealthCheck mailPorts(HealthProbe& probe, Agent agent)
{
    const auto failed = [](int port) {
        return HealthCheck{QStringLiteral("mailpit-port"), QStringLiteral("Mail catcher ports"), false,
                           "Port " + QString::number(port)
                               + " is in use: another program is using it (another Mailpit or MailHog?). Stop it, "
                                 "then run `vnta mail start`."};
    };
    const HealthCheck passed{QStringLiteral("mailpit-port"), QStringLiteral("Mail catcher ports"), true,
                             QStringLiteral("Ports 1025 and 8025 are free for Mailpit or held by it.")};
    if (agent != Agent::notLoaded) {
        // Both ports must be free or Mailpit's own: another program on 8025 would answer the inbox in its place.
        for (const int port : {1025, 8025}) {
            const auto listener = probe.listenerPID(port);
            if (!listener)
                continue;
            const auto mine = probe.mailpitAgentPID();
            if (!mine || *mine != *listener)
                return failed(port);
        }
        return passed;
    }
    for (const int port : {1025, 8025})
        if (probe.portInUse(port))
            return failed(port);
    return passed;
}

QList<HealthCheck> nginxChecks(HealthProbe& probe, const QSet<QString>& formulae, const QSet<QString>& modules,
                               bool needsHTTPS)
{
    QList<HealthCheck> checks;
    checks << check(QStringLiteral("nginx-installed"), QStringLiteral("nginx"),
                    formulae.contains(QStringLiteral("nginx")), QStringLiteral("nginx is installed."),
                    QStringLiteral("nginx is not installed. Run `vnta nginx install`."));
    checks << check(QStringLiteral("apache-proxy-http"), QStringLiteral("Apache proxy to nginx"),
                    modules.contains(QStringLiteral("proxy_http_module")),
                    QStringLiteral("Apache loads mod_proxy_http, so it can forward nginx sites."),
                    QStringLiteral("Apache is missing proxy_http_module, so nginx sites cannot be reached. Save any "
                                   "nginx site in Vintora, or run `vnta nginx install`."));
    checks << agentCheck(
        QStringLiteral("nginx-agent"), QStringLiteral("nginx service"), probe.nginxAgent(),
        QStringLiteral("The nginx service is running."),
        QStringLiteral("The nginx service is not loaded. Save any nginx site in Vintora to start it."));
    const bool plain = probe.portInUse(18080);
    const bool secure = needsHTTPS ? probe.portInUse(18443) : true;
    const int silent = !plain ? 18080 : 18443;
    checks << check(QStringLiteral("nginx-listening"), QStringLiteral("nginx ports"), plain && secure,
                    needsHTTPS ? QStringLiteral("nginx accepts connections on 127.0.0.1:18080 and :18443.")
                               : QStringLiteral("nginx accepts connections on 127.0.0.1:18080."),
                    "Nothing answers on nginx's port " + QString::number(silent)
                        + ". Another program may use it, or nginx failed to start (see the site's error log).");
    return checks;
}

} // namespace

QList<HealthCheck> evaluate(HealthProbe& probe, const Arguments& arguments)
{
    const auto prefix = probe.brewPrefix();
    if (!prefix)
        return {{QStringLiteral("brew"), QStringLiteral("Homebrew"), false,
                 "Homebrew is not installed. Install it from " + homebrewSite + " with: " + brewInstallCommand}};

    QList<HealthCheck> checks{
        {QStringLiteral("brew"), QStringLiteral("Homebrew"), true, QStringLiteral("Homebrew is installed.")}};
    const auto& environments = arguments.environments;
    const bool hasSites = !environments.isEmpty();

    QSet<QString> modules;
    if (hasSites || !arguments.nginxSites.isEmpty())
        modules = probe.loadedApacheModules();

    if (hasSites) {
        QStringList missing;
        for (const QString& module : ApacheModules::requiredModules)
            if (!modules.contains(module))
                missing.append(module);
        checks << check(QStringLiteral("apache-fcgi"), QStringLiteral("Apache PHP-FPM modules"), missing.isEmpty(),
                        QStringLiteral("mod_proxy and mod_proxy_fcgi are loaded."),
                        "Apache is missing " + missing.join(QStringLiteral(", ")) + ". Run `vnta stack install`.");
        if (const auto user = apacheUser(probe))
            checks << *user;
    }

    if (arguments.vhostsPath) {
        if (const auto text = probe.apacheConfText()) {
            const auto base = probe.brewPrefix();
            const auto files = probe.apacheIncludedFiles();
            const QStringList missing =
                ApacheBaseConfig::missingItems(*text, *arguments.vhostsPath, base, files, probe.accountsMode());
            checks << check(QStringLiteral("apache-base"), QStringLiteral("Apache base config"), missing.isEmpty(),
                            QStringLiteral("Apache listens on 80 and 443, loads the vhosts file and the modules "
                                           "sites need."),
                            "Apache's httpd.conf is missing: " + missing.join(QStringLiteral(", "))
                                + ". Run the setup wizard's Apache step.");
        }
        // Modules and configuration are read from the files, which a dead Apache leaves in place.
        checks << check(QStringLiteral("apache-running"), QStringLiteral("Apache"), probe.apacheRunning(),
                        QStringLiteral("Apache is running."),
                        QStringLiteral("Apache is not running. Run `vnta stack install` to start it."));
    }

    const QSet<QString> formulae = probe.installedFormulae();
    if (formulae.contains(QStringLiteral("mariadb")))
        checks << check(QStringLiteral("mariadb"), QStringLiteral("MariaDB service"), probe.mariaDBAnswering(),
                        QStringLiteral("The database server is running."),
                        QStringLiteral("The database server does not answer. Run `brew services start mariadb`."));

    QStringList versions;
    for (const SiteEnvironment& environment : environments)
        if (!versions.contains(environment.phpVersion))
            versions.append(environment.phpVersion);
    versions.sort();
    for (const QString& version : versions)
        checks << phpCheck(version, arguments.catalog, formulae);
    for (const QString& version : versions)
        checks << agentCheck("fpm-" + version, "PHP " + version + " FPM service", probe.fpmAgent(version),
                             "The PHP " + version + " FPM service is running.",
                             "The PHP " + version + " FPM service is not loaded. Save any site that uses PHP " + version
                                 + " in Vintora, or run `vnta php <site> " + version + "`.");

    QStringList sites = environments.keys();
    sites.sort();
    for (const QString& site : sites) {
        const QString socket = arguments.runDir + "/fpm-" + poolName(site) + ".sock";
        checks << check("socket-" + site, "Socket for " + site, probe.socketExists(socket),
                        "The PHP socket for " + site + " exists.",
                        "No PHP socket for " + site + ". Re-save the site, or run `vnta php " + site + ' '
                            + environments.value(site).phpVersion + "`.");
    }

    if (hasSites && arguments.mailEnabled) {
        checks << check(QStringLiteral("mailpit"), QStringLiteral("Mailpit"),
                        formulae.contains(QStringLiteral("mailpit")), QStringLiteral("Mailpit is installed."),
                        QStringLiteral("Mailpit is not installed. Run `vnta mail install`."));
        const Agent agent = probe.mailpitAgent();
        checks << agentCheck(QStringLiteral("mailpit-agent"), QStringLiteral("Mailpit service"), agent,
                             QStringLiteral("The Mailpit service is running."),
                             QStringLiteral("The Mailpit service is not loaded. Run `vnta mail start`."));
        checks << mailPorts(probe, agent);
    }

    if (!arguments.nginxSites.isEmpty())
        checks << nginxChecks(probe, formulae, modules, arguments.nginxNeedsHTTPS);
    return checks;
}

} // namespace EnvironmentHealth
