#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The two ways to root that the write routes and the restart take: the root helper, which needs no password once it
// is approved, and one script behind the administrator prompt. The live one is the privileged-access layer; tests
// record the jobs and scripts and answer them.
class RootAccess {
public:
    virtual ~RootAccess() = default;

    static RootAccess& live();

    // The root helper is installed, approved and of this version.
    virtual bool isReady() = 0;
    // Runs one root helper job: its output, or nothing when the helper is not ready. Throws `PrivilegedHelperFailed`.
    virtual std::optional<QString> run(const QStringList& job) = 0;
    // Has the helper run an apachectl verb: false when it cannot for this Apache. Throws `ApacheRestartFailed` when
    // the configuration test fails, `PrivilegedHelperFailed` when the job does.
    virtual bool apache(const QString& verb) = 0;
    // The helper's activate job over two staged files.
    virtual void activate(const QString& vhostsFile, const QString& hostsFile) = 0;
    // The account whose sites are live, when several accounts share Apache.
    virtual std::optional<QString> activeAccount() = 0;
    // Runs `script` as root behind one password dialog and returns its output. Throws `AppleScriptFailed`, also when
    // the user cancels; then nothing ran.
    virtual QString administrator(const QString& script) = 0;
};
