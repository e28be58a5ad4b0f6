#pragma once

#include "VintoraCore/Logs/LogSources.h"
#include "VintoraCore/Logs/LogTailer.h"
#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/SiteEnvironment.h"
#include "vnta/Command.h"

#include <QList>

#include <functional>
#include <optional>

// What `vnta logs` reads: the site list, the site's PHP environment and the files of its logs, which the command
// follows with a `LogTailer`.
struct SiteLogs {
    std::function<QList<Domain>()> sites;
    // The site's environment as the store's file has it now.
    std::function<std::optional<SiteEnvironment>(const QString& site)> environment;
    std::function<QList<LogSource>(const Domain& site, const std::optional<SiteEnvironment>& environment)> sources;
    // Hands every later batch of `tailer` to `lines`, and lets Ctrl-C end the process. Live, it never returns.
    std::function<void(LogTailer& tailer, const LogTailer::Lines& lines)> follow;

    static SiteLogs live();
};

namespace Commands {

// Prints the last lines of the site's logs, merged by time, and with -f goes on printing what is added.
int logs(const Invocation& invocation, const SiteLogs& logs);

// How much of the end of each file the first output reads for `lineCount` lines: a KiB a line, from 64 KiB up to
// 16 MiB, so that asking for a few lines of a huge log stays cheap.
qint64 tailBytes(qint64 lineCount);

} // namespace Commands
