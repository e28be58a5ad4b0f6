#include "Common/System.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

SystemError::SystemError(std::string_view what, int error)
    : std::runtime_error(std::string(what) + ": " + std::strerror(error))
    , m_error(error)
{
}

int check(int result, std::string_view what)
{
    if (result < 0)
        throw SystemError(what, errno);
    return result;
}

std::string readFile(const std::string& path, int folder)
{
    const int file = check(::openat(folder, path.c_str(), O_RDONLY | O_CLOEXEC), path);
    std::string content;
    char buffer[65536];
    for (;;) {
        const auto count = ::read(file, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            const int error = errno;
            ::close(file);
            if (count < 0)
                throw SystemError(path, error);
            return content;
        }
        content.append(buffer, size_t(count));
    }
}

std::string readFileIfThere(const std::string& path)
{
    try {
        return readFile(path);
    } catch (const SystemError& error) {
        if (error.error() != ENOENT)
            throw;
        return {};
    }
}

void writeFileAtomically(const std::string& path, std::string_view content, mode_t mode, bool atomically)
{
    if (!atomically) {
        const int file = check(::open(path.c_str(), O_WRONLY | O_CLOEXEC), path);
        const bool written = ::write(file, content.data(), content.size()) == ssize_t(content.size());
        const int error = errno;
        ::close(file);
        if (!written)
            throw SystemError(path, error);
        return;
    }
    const auto temporary = path + ".new";
    const int file = check(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode), temporary);
    const bool written = ::write(file, content.data(), content.size()) == ssize_t(content.size());
    const int error = errno;
    ::close(file);
    if (!written) {
        ::unlink(temporary.c_str());
        throw SystemError(temporary, error);
    }
    check(::chmod(temporary.c_str(), mode), temporary);
    check(::rename(temporary.c_str(), path.c_str()), path);
}

namespace {

std::optional<Account> accountFrom(const passwd* entry)
{
    if (!entry)
        return std::nullopt;
    return Account{entry->pw_name, entry->pw_uid, entry->pw_gid, entry->pw_dir, entry->pw_shell};
}

} // namespace

std::optional<Account> accountNamed(const std::string& name)
{
    return accountFrom(::getpwnam(name.c_str()));
}

std::optional<Account> accountWithId(uid_t uid)
{
    return accountFrom(::getpwuid(uid));
}

std::optional<gid_t> groupNamed(const std::string& name)
{
    const group* entry = ::getgrnam(name.c_str());
    return entry ? std::optional(entry->gr_gid) : std::nullopt;
}

void becomeAccount(const Account& account, std::optional<gid_t> group)
{
    const gid_t primary = group.value_or(account.gid);
    check(::initgroups(account.name.c_str(), primary), "initgroups");
    check(::setgid(primary), "setgid");
    check(::setuid(account.uid), "setuid");
}

std::vector<std::string> loginEnvironment(const Account& account)
{
    return {
        "HOME=" + account.home,
        "USER=" + account.name,
        "LOGNAME=" + account.name,
        "SHELL=" + account.shell,
        "PATH=/opt/homebrew/bin:/opt/homebrew/sbin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
        "LANG=C.UTF-8",
    };
}

std::vector<std::string> mergedEnvironment(std::vector<std::string> base, const std::vector<std::string>& overrides)
{
    for (const auto& variable : overrides) {
        const auto name = variable.substr(0, variable.find('=') + 1);
        std::erase_if(base, [&](const std::string& old) { return old.starts_with(name); });
        base.push_back(variable);
    }
    return base;
}

void closeDescriptorsFrom(int first)
{
    ::close_range(unsigned(first), ~0U, 0);
}

void resetSignals()
{
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal = 1; signal < NSIG; ++signal)
        ::signal(signal, SIG_DFL);
}

void execute(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
             const std::string& program)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    if (!program.empty()) {
        ::execve(program.c_str(), argv.data(), envp.data());
    } else {
        for (const auto& variable : environment) {
            if (variable.starts_with("PATH="))
                ::setenv("PATH", variable.c_str() + 5, 1); // execvpe searches the PATH of the caller
        }
        ::execvpe(argv[0], argv.data(), envp.data());
    }
    ::dprintf(2, "%s: %s\n", program.empty() ? argv[0] : program.c_str(), std::strerror(errno));
    ::_exit(errno == ENOENT ? 127 : 126);
}

int shellStatus(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return 1;
}
