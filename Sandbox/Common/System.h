#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

// A failed system call, with the call's name and the system's reason.
class SystemError : public std::runtime_error {
public:
    SystemError(std::string_view what, int error);
    int error() const { return m_error; }

private:
    int m_error;
};

// Throws a SystemError for a negative result, which is how system calls fail.
int check(int result, std::string_view what);

// A file's whole content; throws when it cannot be read.
std::string readFile(const std::string& path, int folder = -100);
// The same, but empty for a file that is not there.
std::string readFileIfThere(const std::string& path);
// Replaces a file by renaming a finished copy over it; or, without `atomically`, writes it in place with one write,
// as files of /proc want it.
void writeFileAtomically(const std::string& path, std::string_view content, mode_t mode, bool atomically = true);

struct Account {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string home;
    std::string shell;
};

std::optional<Account> accountNamed(const std::string& name);
std::optional<Account> accountWithId(uid_t uid);

std::optional<gid_t> groupNamed(const std::string& name);

// Takes on the account's user, supplementary groups and its primary group, or `group` in its place. Only for a
// child about to exec.
void becomeAccount(const Account& account, std::optional<gid_t> group = std::nullopt);

// The environment a login gives the account: HOME, USER, LOGNAME, SHELL, a Mac-like PATH and LANG.
std::vector<std::string> loginEnvironment(const Account& account);
// `base` with each NAME=VALUE of `overrides` in place of the variable of that name, or added.
std::vector<std::string> mergedEnvironment(std::vector<std::string> base, const std::vector<std::string>& overrides);

// Closes every descriptor from `first` on, in a child about to exec.
void closeDescriptorsFrom(int first);

// Puts the signal mask and handlers back as a freshly started program expects them.
void resetSignals();

// Runs `arguments` with the given environment, looking the program up on the environment's PATH unless `program`
// names the file to run; returns only by exiting with 127 (not found) or 126.
[[noreturn]] void execute(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                          const std::string& program = {});

// The exit status a shell reports for a wait status: the code, or 128 plus the signal.
int shellStatus(int waitStatus);
