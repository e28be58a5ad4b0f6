#pragma once

#include "VintoraCore/Sites/RootAccess.h"

#include <QString>

#include <functional>

// Starting, stopping and restarting Apache: through the root helper when it can, else the configured command behind
// the administrator prompt, wrapped so that a failure is told by what it printed rather than lost in the prompt.
class ApacheRestart {
public:
    // `restartCommand` is read at each call: the user may change it in the meantime.
    ApacheRestart(RootAccess& root, std::function<QString()> restartCommand);

    // Throws `ApacheRestartFailed` with what Apache said, `AppleScriptFailed` for a cancelled prompt, and the
    // helper's failures.
    void restart();
    // Any other apachectl verb the same way. Does nothing when the restart command holds no "restart" to replace.
    void run(const QString& verb);
    // The restart behind the prompt, without asking the helper first.
    void restartWithPassword();
    // Switches off the Apache that comes with macOS and restarts Homebrew's on its ports.
    void disableSystemApache();

private:
    void runWrapped(const QString& command);

    RootAccess& m_root;
    std::function<QString()> m_restartCommand;
};
