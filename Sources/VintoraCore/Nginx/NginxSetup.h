#pragma once

#include "VintoraCore/Nginx/NginxManager.h"
#include "VintoraCore/Support/Error.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Prepares this Mac for nginx sites: installs nginx with Homebrew when it is missing, and has Homebrew's Apache load
// the proxy modules that forward a site's requests to it. Also tells, without changing anything, what keeps nginx
// sites from working now.
class NginxSetup {
public:
    class SetupError : public Error {
    public:
        enum class Kind { homebrewMissing, notHomebrewApache };

        explicit SetupError(Kind kind);

        Kind kind() const { return m_kind; }

    private:
        Kind m_kind;
    };

    // What the setup does, as the Mac's other services do it. Made by the front end that runs the setup, which
    // knows the Apache in use.
    struct Steps {
        // Whether the Apache in use is Homebrew's: MAMP, XAMPP and the system Apache cannot forward to nginx.
        std::function<bool()> usesHomebrewApache;
        std::function<std::optional<QString>()> brewPrefix;
        // Installs one Homebrew formula; throws Homebrew's failure.
        std::function<void(const QString& formula)> installFormula;
        // Makes the httpd.conf of the Homebrew at `prefix` load the proxy modules, testing the change and putting
        // the file back when it fails; throws that failure.
        std::function<void(const QString& prefix)> enableProxyModules;
    };

    using Progress = std::function<void(const QString& line)>;

    // `nginx` must outlive the setup.
    NginxSetup(const NginxManager& nginx, Steps steps);
    // The setup of this Mac, with its Homebrew and the Apache that the configuration names.
    static NginxSetup live();

    // Reports each step through `progress` before it starts, on the calling thread. Runs as the job "nginx setup".
    // Throws `SetupError`, or the failure of a step unchanged; Apache's configuration is untouched unless the
    // module step ran.
    void run(const Progress& progress) const;

    // What stops nginx sites now; empty when nothing does, and always when `ignoringMissingNginx`.
    static QStringList liveProblems(const NginxManager& nginx, bool ignoringMissingNginx);
    // The one problem of a Mac without nginx, when `nginxInstalled` is false; empty otherwise.
    static QStringList readiness(bool nginxInstalled);

private:
    const NginxManager& m_nginx;
    Steps m_steps;
};
