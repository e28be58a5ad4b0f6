#include "vnta/Commands/Commands.h"
#include "vnta/Commands/Usage.h"
#include "vnta/Dispatcher.h"

namespace {

constexpr CommandEntry commands[] = {
    {"list", Commands::list, Usage::list},
    {"stats", Commands::stats},
    {"info", Commands::info, Usage::info},
    {"add", Commands::add, Usage::add},
    {"import", Commands::import, Usage::import},
    {"remove", Commands::remove, Usage::remove},
    {"ssl", Commands::ssl, Usage::ssl},
    {"open", Commands::open, Usage::open},
    {"restart", Commands::restart},
    {"audit", Commands::audit},
    {"permissions", Commands::permissions},
    {"activate", Commands::activate},
    {"privileges", Commands::privileges, Usage::privileges},
    {"db-accounts", Commands::databaseAccounts},
    {"mail", Commands::mail, Usage::mail},
    {"template", Commands::templates, Usage::templates},
};

} // namespace

std::span<const CommandEntry> commandTable()
{
    return commands;
}
