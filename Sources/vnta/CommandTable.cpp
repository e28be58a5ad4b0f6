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
    {"nginx", Commands::nginx, Usage::nginx},
    {"server", Commands::server, Usage::server},
    {"php", Commands::php, Usage::php},
    {"logs", Commands::logs, Usage::logs},
    {"opcache", Commands::opcache, Usage::opcache},
    {"mail", Commands::mail, Usage::mail},
    {"backup", Commands::backup},
    {"restore", Commands::restore, Usage::restore},
    {"proxy", Commands::proxy, Usage::proxy},
    {"dump", Commands::dump, Usage::dump},
    {"stack", Commands::stack, Usage::stack},
    {"rename-folder", Commands::renameFolder, Usage::renameFolder},
    {"eject", Commands::eject, Usage::eject},
};

} // namespace

std::span<const CommandEntry> commandTable()
{
    return commands;
}
