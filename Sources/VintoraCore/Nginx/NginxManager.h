#pragma once

#include "VintoraCore/Nginx/NginxConfig.h"
#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/EnvironmentStore.h"
#include "VintoraCore/Support/CommandRunning.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/LaunchAgents.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Why nginx could not take a change of the site list.
class NginxError : public Error {
public:
    enum class Kind { configTestFailed, unsafeSite, launchctl, notReady, notInstalled };

    // nginx refused the files; `detail` carries what it said.
    static NginxError configTestFailed(const QString& detail);
    static NginxError unsafeSite(const QString& site);
    static NginxError launchctl(const QString& detail);
    // What stops nginx sites on this Mac now, raised before anything is written.
    static NginxError notReady(const QStringList& problems);
    static NginxError notInstalled();

    Kind kind() const { return m_kind; }

private:
    NginxError(Kind kind, QString message, Written written);

    Kind m_kind;
};

// Keeps the running nginx in line with the site list: the sites whose environment chooses nginx get one file each
// under ~/.config/vintora/nginx/sites, nginx tests the whole, and the per-user agent org.vintora.nginx is loaded,
// reloaded or restarted as the change needs. When no site uses nginx any more, the agent stops and the files go.
// Everything lies in the user's home folder and nginx runs as the user.
//
// Calls block and may throw; the manager holds no state between them and does not serialise them.
class NginxManager {
public:
    // Where the manager works and how it learns about the rest of the Mac; every function must be set.
    struct Setting {
        // ~/.config/vintora/nginx: nginx.conf, and the folders sites, logs, run and temp.
        QString root;
        // ~/Library/LaunchAgents, and launchd's domain for it ("gui/<uid>").
        QString agentsDir;
        QString agentDomain;
        // The account nginx runs as, for the header of nginx.conf.
        QString userName;
        // Homebrew's prefix; nothing without Homebrew.
        std::function<std::optional<QString>()> prefix;
        // The socket of a site's PHP-FPM pool.
        std::function<QString(const QString& site)> fpmSocket;
        // The notice for a site served from a drive; nothing for every other site.
        std::function<std::optional<NginxConfig::OfflineNotice>(const Domain& site)> offlineNotice;
        // The folder of a site's own Apache logs.
        std::function<QString(const Domain& site)> logsDir;
        // Whether Apache is set up for several accounts, where the site log folders are root's.
        std::function<bool()> severalAccounts;
        std::function<bool(const QString& path)> fileIsExecutable;
    };

    // What `sync` would do with the site files: names are `NginxConfig::siteFileName`s, sorted.
    struct SyncPlan {
        QStringList sitesToWrite;
        QStringList sitesToRemove;
        bool startAgent = false;
        bool stopAgent = true;

        bool operator==(const SyncPlan&) const = default;
    };

    // `runner` and `store` must outlive the manager.
    NginxManager(CommandRunning& runner, EnvironmentStore& store, Setting setting);

    // The live manager: this user's folders, `ShellRunner::shared()` and `EnvironmentStore::shared()`.
    static NginxManager& shared();

    // Brings nginx in line with `sites`, the whole saved site list. An empty list changes nothing unless
    // `authoritative`, when it stops nginx for good. A site that cannot be written safely gets no file and is
    // reported as `unsafeSite` after the rest has been served.
    //
    // On a failure the files are left consistent: a refused or unwritable configuration puts every file back as
    // it was; a failure after nginx accepted the files (the agent, launchctl, the reload) keeps the new ones.
    void sync(const QList<Domain>& sites, bool authoritative);

    // Asks a configured nginx to reload, so that it lets go of files on a drive that is about to be ejected. Returns
    // once the command has finished; never fails.
    void releaseForEject() const;

    bool isInstalled() const;
    // "<prefix>/bin/nginx"; nothing without Homebrew.
    std::optional<QString> binaryPath() const;
    const QString& rootPath() const { return m_setting.root; }
    bool isAgentInstalled() const;
    // Installs nginx with Homebrew; throws Homebrew's failure.
    void install() const;

    // Where nginx writes a site's access.log and error.log: the site's Apache log folder, or with several accounts,
    // where that folder is root's, "<root>/logs/<site name>".
    QString siteLogFolder(const Domain& site) const;

    static SyncPlan plan(const QStringList& nginxSites, const QStringList& existingSiteFiles);

private:
    struct ServedSite {
        Domain site;
        bool frontController = true;
    };
    // The text of each safe site's file by file name, and the sites that could not be written.
    struct SiteFiles {
        QMap<QString, QString> texts;
        QStringList unsafeSites;
    };

    void syncNow(const QList<Domain>& sites, bool authoritative);
    // The sites whose stored environment chooses nginx, in list order.
    QList<ServedSite> nginxSites(const QList<Domain>& sites) const;
    SiteFiles siteFiles(const QList<ServedSite>& served) const;
    QStringList existingSiteFiles() const;
    // "<prefix>/bin/nginx"; throws `notInstalled` when it is not there to run.
    QString installedBinary() const;
    void secureFolders() const;
    QString mainConfig() const;
    QString agentPlist(const QString& nginx) const;
    void tearDown(const QStringList& siteFiles) const;
    void testConfiguration(const QString& nginx) const;
    // Loads the agent when launchd does not hold it or its file changed; otherwise reloads changed files.
    void loadOrReload(const QString& nginx, bool agentChanged, bool configurationChanged) const;
    QString reloadCommand(const QString& nginx) const;

    QString mainConfigPath() const;
    QString sitesDir() const;
    QString siteFilePath(const QString& fileName) const;
    QString agentPath() const;

    CommandRunning& m_runner;
    EnvironmentStore& m_store;
    Setting m_setting;
    LaunchAgents m_agents;
};
