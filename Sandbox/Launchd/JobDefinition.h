#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

// Where a job lives: the system's daemons run as root (or their UserName), a user's agents as that user.
struct Domain {
    enum class Kind { system, gui, user };
    Kind kind = Kind::system;
    uid_t uid = 0;

    // "system", "gui/501" or "user/501"; none for anything else.
    static std::optional<Domain> parse(std::string_view text);
    std::string name() const;
    bool operator==(const Domain&) const = default;
};

enum class KeepAlive { never, always, afterFailure, afterSuccess };

// What a job's property list asks for.
struct JobDefinition {
    std::string label;
    std::string program; // the file to run: Program, else the first of ProgramArguments
    bool programGiven = false;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string standardIn;
    std::string standardOut;
    std::string standardError;
    std::string workingDirectory;
    std::string userName;
    std::string groupName;
    bool runAtLoad = false;
    bool startOnMount = false;
    bool abandonProcessGroup = false;
    KeepAlive keepAlive = KeepAlive::never;
    std::chrono::seconds throttle{10}; // launchd's own default
    std::chrono::seconds exitTimeout{20};

    bool startsAtLoad() const { return runAtLoad || keepAlive == KeepAlive::always; }
    // Whether a job that ended with this wait status is started again.
    bool comesBackAfter(int waitStatus) const;
};

// Reads a job's property list; throws PropertyListError, with the reason, for one launchd would not load. Keys that
// change nothing here (ProcessType, LimitLoadToSessionType…) are accepted; any other unknown key is refused, so that
// the product cannot come to rely on something the sandbox only pretends to do.
JobDefinition readJobDefinition(std::string_view xml);
