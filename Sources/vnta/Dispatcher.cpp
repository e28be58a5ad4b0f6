#include "vnta/Dispatcher.h"

#include "VintoraCore/Help/CLIHelp.h"
#include "VintoraCore/Support/Error.h"
#include "vnta/Commands/Commands.h"
#include "vnta/Output.h"

#include <QFileInfo>

namespace {

constexpr CommandEntry commands[] = {
    {"list", Commands::list, "Usage: vnta list [--unmanaged]"},
    {"stats", Commands::stats},
    {"info", Commands::info, "Usage: vnta info <name>"},
};

} // namespace

std::span<const CommandEntry> commandTable()
{
    return commands;
}

const CommandEntry* entryFor(const QString& word, std::span<const CommandEntry> table)
{
    for (const CommandEntry& entry : table)
        if (word == QLatin1String(entry.word))
            return &entry;
    return nullptr;
}

int usage(const Invocation& invocation)
{
    if (const CommandEntry* entry = entryFor(invocation.command()); entry && entry->usage)
        say(QString::fromUtf8(entry->usage));
    return 1;
}

int dispatch(const Invocation& invocation, std::span<const CommandEntry> table)
{
    const CommandEntry* entry = entryFor(invocation.command(), table);
    if (!entry) {
        say("Unknown command: " + invocation.command());
        CLIHelp::printOverview();
        return 1;
    }
    try {
        return entry->handler(invocation);
    } catch (const Error& failure) {
        return sayError(failure.message());
    } catch (const std::exception& failure) {
        return sayError(messageOf(failure));
    }
}

std::optional<QString> startUpWarning(const Invocation& invocation, const QString& renameJournal)
{
    if (invocation.command() == u"rename-folder" || !QFileInfo::exists(renameJournal))
        return std::nullopt;
    return QStringLiteral("Warning: A folder rename is unfinished. Finish it or roll it back first: "
                          "vnta rename-folder --finish | --rollback");
}
