#include "VintoraCore/Sites/ConfigFileManager.h"

#include "VintoraCore/Apache/ApacheModules.h"
#include "VintoraCore/Apache/HostsFile.h"
#include "VintoraCore/Apache/SiteList.h"
#include "VintoraCore/Apache/VhostRenderer.h"
#include "VintoraCore/Certificates/CertificateSetup.h"
#include "VintoraCore/Nginx/NginxManager.h"
#include "VintoraCore/Nginx/NginxSetup.h"
#include "VintoraCore/PHP/FPMError.h"
#include "VintoraCore/PHP/FPMManager.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Records/EnvironmentStore.h"
#include "VintoraCore/Records/OffloadRecordStore.h"
#include "VintoraCore/Records/PinnedSites.h"
#include "VintoraCore/Records/SitesLock.h"
#include "VintoraCore/Sites/AccountSites.h"
#include "VintoraCore/Sites/AdministratorScript.h"
#include "VintoraCore/Sites/ApacheRestart.h"
#include "VintoraCore/Sites/HostsReset.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Support/ConfigFileManagerErrors.h"
#include "VintoraCore/Support/FileOwner.h"
#include "VintoraCore/Support/Shell.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

const QString hostsPath = HostsFile::hostsPath;

VhostRenderer renderer()
{
    return VhostRenderer(VhostSettings::current());
}

QString restartCommand()
{
    return ConfigStore::shared().config().apacheRestartCommand;
}

QString userName()
{
    if (const auto account = ConfigFileManager::currentUserAndGroup())
        return account->first;
    return qEnvironmentVariable("USER");
}

ApacheRestart apacheRestart()
{
    return ApacheRestart(RootAccess::live(), restartCommand);
}

// A failure that the save reports and goes on from.
std::exception_ptr failureOf(const std::function<void()>& work)
{
    try {
        work();
        return {};
    } catch (const Error&) {
        return std::current_exception();
    }
}

// The save's steps as the shared services take them.
class LiveSaveServices final : public SaveServices {
public:
    explicit LiveSaveServices(ConfigFileManager& files)
        : m_files(files)
    {
    }

    void refreshOffloadRecords() override { OffloadRecordStore::shared().refresh(); }
    bool isConverted() override { return AccountSites::shared().isConverted(); }
    bool usesNginx(const QList<Domain>& domains) override { return renderer().usesNginx(domains); }
    std::optional<QString> homebrewOwner() override { return BrewManager::shared().owner(); }
    QString userName() override { return ::userName(); }
    void checkEnvironments() override { EnvironmentStore::shared().ensureReadable(); }
    void checkSites(const QList<Domain>& domains) override { renderer().checkSites(domains); }

    std::exception_ptr prepareCertificate(const QList<Domain>& domains) override
    {
        return CertificateSetup::shared().prepare(domains);
    }

    std::exception_ptr prepareFPM(const QList<Domain>& domains, bool authoritative) override
    {
        if (!renderer().settings().managedApache)
            return {};
        EnvironmentStore::shared().reload();
        const VhostRenderer current = renderer();
        if (current.needsFCGI(domains)) {
            const std::optional<QString> prefix = BrewManager::shared().prefix();
            if (!prefix)
                throw FPMError::brewMissing();
            ApacheModules::ensureFCGI(*prefix, ShellRunner::shared(),
                                      current.usesNginx(domains) ? ApacheModules::nginxProxyModules
                                                                 : ApacheModules::requiredModules);
        }
        return failureOf([&] { FPMManager::shared().sync(domains, {.authoritative = authoritative}); });
    }

    std::exception_ptr prepareNginx(const QList<Domain>& domains, bool authoritative) override
    {
        const VhostRenderer current = renderer();
        if (!current.settings().managedApache)
            return {};
        if (current.usesNginx(domains)) {
            const QStringList problems = NginxSetup::liveProblems(NginxManager::shared(), false);
            if (!problems.isEmpty())
                throw NginxError::notReady(problems);
        }
        return failureOf([&] { NginxManager::shared().sync(domains, authoritative); });
    }

    std::exception_ptr writeConfig(const QList<Domain>& domains, const SaveOptions& options) override
    {
        const VhostRenderer current = renderer();
        current.createLogFolders(domains);
        const QString vhostsPath = m_files.vhostsPath();
        WriteRoutes::Rendered rendered{.vhostsPath = vhostsPath,
                                       .oldHosts = ConfigText::read(hostsPath),
                                       .oldVhosts = ConfigText::read(vhostsPath)};
        rendered.newHosts = HostsFile::generateHostsContent(rendered.oldHosts.text, domains);
        rendered.newVhosts = current.generateVhostsContent(rendered.oldVhosts.text, domains);
        rendered.newsyslogText = HostsFile::generateNewsyslogConfig();
        rendered.sameSites = options.sameSites;

        WriteRoutes routes({.root = &RootAccess::live(),
                            .accounts = &AccountSites::shared(),
                            .hostsPath = hostsPath,
                            .newsyslogConfPath = HostsFile::newsyslogConfPath,
                            .userName = ::userName(),
                            .restartCommand = restartCommand,
                            .temporaryFolder = QDir::tempPath(),
                            .liveRecord = AccountSites::liveRecordPath(),
                            .installed = [this] { emit m_files.saved(); }});
        return routes.write(rendered, options.restart);
    }

    void forgetSitesNotIn(const QList<Domain>& domains, bool authoritative) override
    {
        if (renderer().settings().managedApache)
            FPMManager::shared().forgetSitesNotIn(domains, {.authoritative = authoritative});
    }

    void resyncPools() override { m_files.resyncPools(); }

private:
    ConfigFileManager& m_files;
};

} // namespace

ConfigFileManager& ConfigFileManager::shared()
{
    static ConfigFileManager files;
    return files;
}

QString ConfigFileManager::vhostsPath() const
{
    if (AccountSites::shared().isConverted())
        return AccountSites::sourcePath();
    return ConfigStore::shared().config().vhostsPath;
}

QList<Domain> ConfigFileManager::parseDomains() const
{
    if (AccountSites::shared().isConverted()) {
        if (const std::optional<QString> prefix = BrewManager::shared().prefix()) {
            ignoringFailure("the site list was not seeded from the shared one", [&] {
                const QString httpdConf = ConfigText::read(*prefix + QStringLiteral("/etc/httpd/httpd.conf")).text;
                AccountSites::migrateIfNeeded(ConfigStore::shared().config().vhostsPath,
                                              ApacheModules::configuredUser(httpdConf), userName(),
                                              AccountSites::Heir::apacheUserOnly);
            });
        }
    }
    return SiteList::readDomains(vhostsPath(), PinnedSites::shared().names());
}

QString ConfigFileManager::getLogsDirectory(const Domain& site) const
{
    return renderer().getLogsDirectory(site);
}

bool ConfigFileManager::usesNginx(const QList<Domain>& domains) const
{
    return renderer().usesNginx(domains);
}

bool ConfigFileManager::needsFCGI(const QList<Domain>& domains) const
{
    return renderer().needsFCGI(domains);
}

void ConfigFileManager::save(const QList<Domain>& domains, const SaveOptions& options)
{
    // Held by the caller too when it read the list it changed; taking it again here serialises every save.
    const SitesLock lock;
    LiveSaveServices services(*this);
    runSave(services, domains, options);
}

void ConfigFileManager::resyncPools()
{
    LiveSaveServices services(*this);
    services.checkEnvironments();
    if (const std::exception_ptr problem = services.prepareFPM(parseDomains(), false))
        std::rethrow_exception(problem);
}

void ConfigFileManager::restartApache()
{
    apacheRestart().restart();
}

void ConfigFileManager::runApacheCommand(const QString& verb)
{
    apacheRestart().run(verb);
}

void ConfigFileManager::disableSystemApache()
{
    apacheRestart().disableSystemApache();
}

void ConfigFileManager::activateAccountSites()
{
    // A save that runs meanwhile must not be undone by this older read of the list: both hold the lock from their
    // read to their write.
    const SitesLock lock;
    // Another program may have changed the configuration, a site's PHP or an offload since this one last looked:
    // the live sites must be rendered as they are now.
    ConfigStore::shared().load();
    EnvironmentStore::shared().ensureReadable();
    OffloadRecordStore::shared().refresh();

    const auto [vhosts, hosts] = accountTexts();
    AccountSites::activateStaged(
        vhosts, hosts,
        [](const QString& vhostsFile, const QString& hostsFile) { RootAccess::live().activate(vhostsFile, hostsFile); },
        AccountSites::defaultTemporaryFolder(), AccountSites::liveRecordPath());
}

bool ConfigFileManager::accountSitesAreLive()
{
    const SitesLock lock;
    ConfigStore::shared().load();
    EnvironmentStore::shared().ensureReadable();
    OffloadRecordStore::shared().refresh();
    const auto [vhosts, hosts] = accountTexts();
    return AccountSites::isLive(vhosts, hosts);
}

std::pair<QByteArray, QByteArray> ConfigFileManager::accountTexts() const
{
    const QList<Domain> domains = parseDomains();
    const ConfigText hosts = ConfigText::read(hostsPath);
    const ConfigText vhosts = ConfigText::read(vhostsPath());
    return {vhosts.data(renderer().generateVhostsContent(vhosts.text, domains)),
            hosts.data(HostsFile::generateHostsContent(hosts.text, domains))};
}

void ConfigFileManager::resetHostsFile(const QList<Domain>& domains)
{
    if (const auto problem = configProblem(domains))
        throw UnsafeSite(*problem);
    const QString text = HostsReset::resetText(ConfigText::read(hostsPath).text, domains);
    RootAccess::live().administrator(AdministratorScript::backupCommand(hostsPath) + QStringLiteral("; ")
                                     + AdministratorScript::installFileCommand(
                                         text, hostsPath, QStringLiteral("root:wheel"), ConfigText::Encoding::utf8));
    emit saved();
}

std::optional<std::pair<QString, QString>> ConfigFileManager::currentUserAndGroup()
{
    const auto user = accountName(::getuid());
    const auto group = primaryGroupName(::getuid());
    if (!user || !group)
        return std::nullopt;
    return std::pair{*user, *group};
}
