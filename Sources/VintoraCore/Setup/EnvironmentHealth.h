#pragma once

#include "VintoraCore/Apache/ApacheConfigReading.h"
#include "VintoraCore/Records/PHPCatalog.h"
#include "VintoraCore/Records/SiteEnvironment.h"
#include "VintoraCore/Support/CommandRunning.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// One line of the health report: passed or failed, with a sentence that says what was found and what to do.
struct HealthCheck {
    QString id;
    QString title;
    bool ok = false;
    QString detail;

    bool operator==(const HealthCheck&) const = default;
};

// Every live fact that the health report reads. Each question is asked only where a check needs its answer.
class HealthProbe {
public:
    // A launch agent of ours: loaded or not, and whether its program runs. launchd keeps a loaded agent whose
    // program keeps crashing, so "loaded" alone says nothing about the service.
    enum class Agent { notLoaded, notRunning, running };

    virtual ~HealthProbe() = default;

    virtual bool accountsMode() { return false; }
    virtual std::optional<QString> liveAccount() { return std::nullopt; }
    virtual std::optional<QString> brewPrefix() = 0;
    virtual QSet<QString> installedFormulae() = 0;
    virtual QSet<QString> loadedApacheModules() = 0;
    virtual Agent fpmAgent(const QString& version) = 0;
    virtual bool socketExists(const QString& path) = 0;
    virtual std::optional<QString> apacheConfiguredUser() { return std::nullopt; }
    virtual std::optional<QString> apacheConfText() { return std::nullopt; }
    virtual ApacheBaseConfig::IncludedFiles apacheIncludedFiles() { return ApacheBaseConfig::IncludedFiles::none(); }
    virtual QString currentUserName();
    virtual Agent mailpitAgent() { return Agent::notLoaded; }
    virtual bool portInUse(int port);
    virtual std::optional<qint64> mailpitAgentPID() { return std::nullopt; }
    virtual std::optional<qint64> listenerPID(int port);
    virtual Agent nginxAgent() { return Agent::notLoaded; }
    virtual bool mariaDBAnswering() { return true; }
    virtual bool apacheRunning() { return true; }
};

// The probe of this Mac. Every command goes through `runner`.
class LiveProbe final : public HealthProbe {
public:
    explicit LiveProbe(CommandRunning& runner);

    bool accountsMode() override;
    std::optional<QString> liveAccount() override;
    std::optional<QString> brewPrefix() override;
    QSet<QString> installedFormulae() override;
    QSet<QString> loadedApacheModules() override;
    Agent fpmAgent(const QString& version) override;
    bool socketExists(const QString& path) override;
    std::optional<QString> apacheConfiguredUser() override;
    std::optional<QString> apacheConfText() override;
    ApacheBaseConfig::IncludedFiles apacheIncludedFiles() override;
    Agent mailpitAgent() override;
    bool portInUse(int port) override;
    std::optional<qint64> mailpitAgentPID() override;
    std::optional<qint64> listenerPID(int port) override;
    Agent nginxAgent() override;
    bool mariaDBAnswering() override;
    bool apacheRunning() override;

private:
    Agent agent(const QString& label);

    CommandRunning& m_runner;
};

// Whether the local stack is in a state in which the configured sites can work, check by check. Only reads.
namespace EnvironmentHealth {

inline const QString homebrewSite = QStringLiteral("https://brew.sh");
// What the user runs to install Homebrew: its published install script.
inline const QString brewInstallCommand = QStringLiteral(
    R"cmd(/bin/bash -c "$(curl -fsSL https://raw.githubusercontent.com/Homebrew/install/HEAD/install.sh)")cmd");

struct Arguments {
    // The managed sites' environments, by site name; only the PHP version is read.
    QMap<QString, SiteEnvironment> environments;
    QList<PHPVersion> catalog;
    // The folder of the PHP-FPM sockets.
    QString runDir;
    bool mailEnabled = false;
    // The vhosts file of Homebrew's Apache, which must include it and run; nothing leaves both checks out.
    std::optional<QString> vhostsPath;
    QStringList nginxSites;
    bool nginxNeedsHTTPS = false;
};

// Never throws: a fact that cannot be had fails its check. Without Homebrew the report is that one check.
QList<HealthCheck> evaluate(HealthProbe& probe, const Arguments& arguments);

} // namespace EnvironmentHealth
