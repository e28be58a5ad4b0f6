#pragma once

#include "VintoraCore/Support/CommandRunning.h"
#include "VintoraCore/Support/Error.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The proxy modules that sites with a PHP-FPM pool, and sites behind nginx, need Homebrew's Apache to load; and two
// questions about an Apache: which modules its configuration loads, and which account it names to run as.
namespace ApacheModules {

// proxy_module, proxy_fcgi_module.
extern const QStringList requiredModules;
// The same, then proxy_http_module, for nginx behind Apache.
extern const QStringList nginxProxyModules;

class ModuleError : public Error {
public:
    enum class Kind {
        configMissing,
        configUnreadable,
        configTestFailed,
        restoreFailed,
        modulesNotLoaded,
        moduleQueryFailed
    };

    static ModuleError configMissing(const QString& path);
    static ModuleError configUnreadable(const QString& path);
    static ModuleError configTestFailed(const QString& detail);
    static ModuleError restoreFailed(const QString& backup, const QString& detail);
    static ModuleError modulesNotLoaded(const QStringList& missing);
    // `restored` says whether the edit was undone; when nothing had been changed, the message does not say so.
    static ModuleError moduleQueryFailed(const QString& detail, bool restored);

    Kind kind() const noexcept { return m_kind; }

private:
    ModuleError(Kind kind, QString message, Written written = Written::unknown);

    Kind m_kind;
};

// What `httpd -M` said: the modules, or why it could not say.
struct ModuleQuery {
    std::optional<QSet<QString>> loaded;
    QString failure;
};

// Makes the Apache under `prefix` load every one of `modules`: missing LoadModule lines are enabled or added, with a
// backup, tested with `httpd -t`, and undone on any failure; then Apache is asked again. Runs as the busy job
// "Apache config". Throws `ModuleError`, or the backup's own error.
void ensureFCGI(const QString& prefix, CommandRunning& runner, const QStringList& modules);

// The modules that the configuration of the Apache program at `httpdBinary` loads, by `httpd -M`. Never throws.
ModuleQuery queryModules(const QString& httpdBinary, CommandRunning& runner);
std::optional<QSet<QString>> loadedModules(const QString& httpdBinary, CommandRunning& runner);

// `text` with a load line for each of `missing`: a commented-out one enabled in place, else a new line at the end.
QString addingLoadModules(const QString& text, const QString& prefix, const QStringList& missing);
// Those of `modules` that `text` itself loads; included files are not followed.
QSet<QString> modulesInConfig(const QString& text, const QStringList& modules);
// Whether some active LoadModule line of `text` loads a module whose name begins with "php". Included files are not
// followed.
bool loadsPHPModule(const QString& text);
// The account named by the last User line, quotes removed.
std::optional<QString> configuredUser(const QString& text);

} // namespace ApacheModules
