#pragma once

#include "vnta/Command.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// What `vnta mail` reads and changes: the mail catcher's manager, Homebrew and the PHP pools.
struct MailCatcher {
    std::function<bool()> isBinaryInstalled;
    std::function<bool()> isRunning;
    std::function<std::optional<int>()> unreadCount;
    std::function<bool()> catchingEnabled;

    std::function<bool()> hasHomebrew;
    // Whether Homebrew lists the formula; false when it cannot tell.
    std::function<bool(const QString& formula)> isFormulaInstalled;
    std::function<void(const QString& formula)> installFormula;
    std::function<bool()> isAgentLoaded;
    // Writes the sendmail wrapper and returns its path.
    std::function<QString()> installWrapper;
    std::function<void()> start;
    std::function<void()> stop;
    // Rewrites every site's PHP-FPM pool, with the sendmail path while the catcher is set up.
    std::function<void()> resyncPools;
    std::function<void(const QUrl&)> openURL;

    static MailCatcher live();
};

namespace Commands {

int mail(const Invocation& invocation, const MailCatcher& catcher);

} // namespace Commands
