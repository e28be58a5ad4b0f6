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
    {"backup", Commands::backup},
    {"restore", Commands::restore, Usage::restore},
    {"dump", Commands::dump, Usage::dump},
    {"eject", Commands::eject, Usage::eject},
    {"rename-folder", Commands::renameFolder, Usage::renameFolder},
    {"activate", Commands::activate},
    {"privileges", Commands::privileges, Usage::privileges},
    {"proxy", Commands::proxy, Usage::proxy},
    {"db-accounts", Commands::databaseAccounts},
    {"stack", Commands::stack, Usage::stack},
    {"nginx", Commands::nginx, Usage::nginx},
    {"server", Commands::server, Usage::server},
    {"php", Commands::php, Usage::php},
    {"logs", Commands::logs, Usage::logs},
    {"opcache", Commands::opcache, Usage::opcache},
    {"mail", Commands::mail, Usage::mail},
    {"template", Commands::templates, Usage::templates},
};

} // namespace

std::span<const CommandEntry> commandTable()
{
    return commands;
}
