// launchd: process 1 of a sandbox.
//
//   launchd [--user NAME] [--graceful] [--mode throwaway|lasting] [--uptime SECONDS] [--directory DIR]
//           [--env NAME=VALUE]... [-- COMMAND...]

#include "Launchd/Launchd.h"

#include <charconv>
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
    for (int at = 1; at < count; ++at) {
        const std::string option = arguments[at];
        const auto value = [&]() -> std::string {
            if (at + 1 >= count)
                usage();
            return arguments[++at];
        };
        if (option == "--") {
            options.command.assign(arguments + at + 1, arguments + count);
            break;
        }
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
            const auto text = value();
            long long seconds = -1;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
            if (error != std::errc{} || end != text.data() + text.size() || seconds < 0)
                usage();
            options.uptime = seconds;
        } else {
            usage();
        }
    }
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
