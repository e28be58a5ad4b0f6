// launchd: process 1 of a sandbox.
//
//   launchd [--user NAME] [--graceful] [--mode throwaway|lasting] [--uptime SECONDS] [--directory DIR]
//           [--env NAME=VALUE]... [-- COMMAND...]

#include "Common/Arguments.h"
#include "Launchd/Launchd.h"

#include <cstdio>
#include <cstring>

namespace {

[[noreturn]] void usage()
{
    std::fputs("usage: launchd [--user NAME] [--graceful] [--mode throwaway|lasting] [--uptime SECONDS]\n"
               "               [--directory DIR] [--env NAME=VALUE]... [-- COMMAND...]\n",
               stderr);
    std::exit(64);
}

Launchd::Options parse(int count, char** arguments)
{
    Launchd::Options options;
    const auto take = [&](const std::string& option, const OptionValue& value) {
        if (option == "--user") {
            options.user = value();
        } else if (option == "--graceful") {
            options.graceful = true;
        } else if (option == "--mode") {
            options.mode = value();
        } else if (option == "--directory") {
            options.directory = value();
        } else if (option == "--env") {
            options.environment.push_back(value());
            if (options.environment.back().find('=') == std::string::npos)
                usage();
        } else if (option == "--uptime") {
            options.uptime = wholeNumber(value());
            if (!options.uptime)
                usage();
        } else {
            return false;
        }
        return true;
    };
    options.command = readOptions({arguments + 1, arguments + count}, usage, take);
    return options;
}

} // namespace

int main(int count, char** arguments)
{
    auto options = parse(count, arguments);
    try {
        return Launchd(std::move(options)).run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "launchd: %s\n", error.what());
        return 1;
    }
}
