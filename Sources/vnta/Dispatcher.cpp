#include "vnta/Dispatcher.h"

#include "VintoraCore/Help/CLIHelp.h"
#include "VintoraCore/Support/Error.h"
#include "vnta/Commands/Commands.h"
#include "vnta/Output.h"

namespace {

struct Entry {
    const char* word;
    Handler handler;
    const char* usage; // printed on misuse; nullptr for commands that take no arguments
};

// Compared in this order, exactly and with case: there are no abbreviations.
constexpr Entry commands[] = {
    {"list", Commands::list, "Usage: vnta list [--unmanaged]"},
};

const Entry* entryFor(const QString& word)
{
    for (const Entry& entry : commands)
        if (word == QLatin1String(entry.word))
            return &entry;
    return nullptr;
}

} // namespace

int usage(const Invocation& invocation)
{
    if (const Entry* entry = entryFor(invocation.command()); entry && entry->usage)
        say(QString::fromUtf8(entry->usage));
    return 1;
}

int dispatch(const Invocation& invocation)
{
    const Entry* entry = entryFor(invocation.command());
    if (!entry) {
        say("Unknown command: " + invocation.command());
        CLIHelp::printOverview();
        return 1;
    }
    try {
        return entry->handler(invocation);
    } catch (const Error& failure) {
        say("Error: " + failure.message());
        return 1;
    }
}
