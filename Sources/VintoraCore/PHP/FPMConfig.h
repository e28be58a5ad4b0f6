#pragma once

#include <QMap>
#include <QString>

#include <optional>

// The texts of PHP-FPM's files and the names that tie them together: one master per PHP version, run by the launch
// agent "org.vintora.fpm.<version>", and one pool per site, named for the site (`poolName`), listening on its own
// socket. Pure: nothing here touches a file.
//
// What a user types reaches a file only through filters that keep it on its own line: a php.ini override that could
// break out of its line or its quotes is left out, and line breaks in a name that goes into a comment become blanks.
// Paths are written as given; the manager builds them from its own folders.
namespace FPMConfig {

// runDir + "/fpm-" + the site's pool name + ".sock".
QString socketPath(const QString& site, const QString& runDir);
// "org.vintora.fpm." + version.
QString launchAgentLabel(const QString& version);

struct Pool {
    QString site;
    // php.ini directive to value, as the site's environment holds them.
    QMap<QString, QString> iniOverrides;
    QString socket;
    QString errorLog;
    // The socket of the drive database server that serves the site: PHP's MySQL extensions then default to it.
    std::optional<QString> mysqlSocket;
    // The command PHP's mail() pipes into.
    std::optional<QString> sendmailPath;
};
// The site's pool file. It names no user or group: the master runs as the account, and so do its pools.
QString poolConfig(const Pool& pool);

struct Master {
    QString version;
    QString poolsDir;
    QString pidFile;
    QString errorLog;
};
// The version's master file, which has no pool of its own and includes every pool file of `poolsDir`.
QString masterConfig(const Master& master);

// The php.ini a version starts with; the user may edit it afterwards.
QString defaultPHPIni();

struct Agent {
    QString version;
    QString fpmBinary;
    QString masterConf;
    // The folder that holds the version's php.ini.
    QString phpIniDir;
    // Where launchd sends the master's standard output and error.
    QString logPath;
};
// The version's launch agent, which keeps the master running in the foreground.
QString launchAgentPlist(const Agent& agent);

} // namespace FPMConfig
