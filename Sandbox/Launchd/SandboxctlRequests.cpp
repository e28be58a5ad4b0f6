// What sandboxctl asks of launchd: the people, the screen, the password dialog's answers, the drives and the
// machine's facts, which the sandbox plays for the product.

#include "Common/Arguments.h"
#include "Common/Paths.h"
#include "Launchd/Launchd.h"

#include <algorithm>
#include <map>
#include <set>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int usageStatus = 64;
constexpr uid_t firstPersonUid = 501;

bool isAccountName(const std::string& name)
{
    if (name.empty() || name.size() > 31 || !(std::islower(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    return std::ranges::all_of(name, [](char c) {
        return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'
               || c == '-' || c == '.';
    });
}

// The lowest uid from 501 that nobody has, as a Mac numbers the people it adds.
uid_t nextPersonUid()
{
    std::set<uid_t> taken;
    ::setpwent();
    while (const passwd* entry = ::getpwent())
        taken.insert(entry->pw_uid);
    ::endpwent();
    uid_t next = firstPersonUid;
    while (taken.contains(next))
        ++next;
    return next;
}

// Appends under the lock that the password dialog's stand-in takes too.
void appendLocked(const char* path, const std::string& line)
{
    const int file = check(::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644), path);
    ::flock(file, LOCK_EX);
    const bool written = ::write(file, line.data(), line.size()) == ssize_t(line.size());
    const int error = errno;
    ::close(file);
    if (!written)
        throw SystemError(path, error);
}

class SandboxctlRequest {
public:
    SandboxctlRequest(Launchd& launchd, const CallerRef& caller)
        : m_launchd(launchd)
        , m_caller(caller)
        , m_arguments(caller->arguments())
    {
    }

    void serve()
    {
        using Handler = void (SandboxctlRequest::*)();
        static const std::map<std::string, Handler> handlers{
            {"account", &SandboxctlRequest::account}, {"as", &SandboxctlRequest::as},
            {"root", &SandboxctlRequest::root},       {"console", &SandboxctlRequest::console},
            {"prompt", &SandboxctlRequest::prompt},   {"opened", &SandboxctlRequest::opened},
            {"machine", &SandboxctlRequest::machine}, {"drive", &SandboxctlRequest::drive},
        };
        const auto handler = m_arguments.empty() ? handlers.end() : handlers.find(m_arguments.front());
        if (handler == handlers.end())
            return usage();
        m_arguments.erase(m_arguments.begin());
        (this->*handler->second)();
    }

private:
    void usage()
    {
        fail(usageStatus, "usage: sandboxctl account add NAME [--admin]\n"
                          "       sandboxctl as NAME -- COMMAND...\n"
                          "       sandboxctl root -- COMMAND...\n"
                          "       sandboxctl console NAME\n"
                          "       sandboxctl prompt accept|cancel|count\n"
                          "       sandboxctl opened\n"
                          "       sandboxctl drive create NAME [--size MB] [--type apfs|hfs|msdos|exfat|ntfs] "
                          "[--ignore-ownership]\n"
                          "       sandboxctl drive attach|pull NAME\n"
                          "       sandboxctl machine arch arm64|x86_64\n"
                          "       sandboxctl machine uptime SECONDS\n");
    }

    void fail(int status, const std::string& message)
    {
        m_caller->complain(message);
        m_caller->status = status;
    }

    std::optional<Account> person(const std::string& name)
    {
        auto found = accountNamed(name);
        if (!found)
            fail(1, "sandboxctl: no account " + name + "\n");
        return found;
    }

    void account()
    {
        const bool admin = m_arguments.size() == 3 && m_arguments[2] == "--admin";
        if (m_arguments.size() < 2 || m_arguments.size() > 3 || m_arguments[0] != "add"
            || (m_arguments.size() == 3 && !admin))
            return usage();
        const auto& name = m_arguments[1];
        if (!isAccountName(name))
            return fail(1, "sandboxctl: '" + name + "' cannot name an account\n");
        if (accountNamed(name))
            return fail(1, "sandboxctl: the account " + name + " exists already\n");
        std::vector<std::string> command{"/usr/sbin/useradd",
                                         "--uid",
                                         std::to_string(nextPersonUid()),
                                         "--gid",
                                         "staff",
                                         "--home-dir",
                                         "/Users/" + name,
                                         "--create-home",
                                         "--shell",
                                         "/bin/zsh"};
        if (admin)
            command.insert(command.end(), {"--groups", "admin"});
        command.push_back(name);
        m_launchd.spawnFor(m_caller, *accountNamed("root"), command);
    }

    // The command after "--", which must not be empty.
    std::optional<std::vector<std::string>> command(size_t from)
    {
        if (m_arguments.size() <= from + 1 || m_arguments[from] != "--") {
            usage();
            return std::nullopt;
        }
        return std::vector<std::string>(m_arguments.begin() + long(from) + 1, m_arguments.end());
    }

    void as()
    {
        if (m_arguments.empty())
            return usage();
        const auto arguments = command(1);
        if (!arguments)
            return;
        if (const auto account = person(m_arguments[0]))
            m_launchd.spawnFor(m_caller, *account, *arguments);
    }

    void root()
    {
        if (const auto arguments = command(0))
            m_launchd.spawnFor(m_caller, *accountNamed("root"), *arguments);
    }

    void console()
    {
        if (m_arguments.size() != 1)
            return usage();
        if (const auto account = person(m_arguments[0]))
            check(::chown("/dev/console", account->uid, gid_t(-1)), "/dev/console");
    }

    void prompt()
    {
        if (m_arguments.size() != 1)
            return usage();
        const auto& what = m_arguments[0];
        if (what == "accept" || what == "cancel")
            return appendLocked(promptAnswersFile, what + "\n");
        if (what != "count")
            return usage();
        const auto shown = readFileIfThere(promptsShownFile);
        m_caller->print(std::to_string(std::ranges::count(shown, '\n')) + "\n");
    }

    void opened()
    {
        if (!m_arguments.empty())
            return usage();
        m_caller->print(readFile(openedFile));
    }

    // The drive's own program does the work as root; a new drive's root folder belongs to whoever made it.
    void drive()
    {
        std::vector<std::string> arguments{disksProgram, "drive", "--owner", std::to_string(m_caller->uid())};
        arguments.insert(arguments.end(), m_arguments.begin(), m_arguments.end());
        m_launchd.spawnFor(m_caller, *accountNamed("root"), arguments);
    }

    void machine()
    {
        if (m_arguments.size() != 2)
            return usage();
        const auto& [fact, value] = std::pair{m_arguments[0], m_arguments[1]};
        if (fact == "arch" && (value == "arm64" || value == "x86_64"))
            return writeFileAtomically(architectureFile, value + "\n", 0644);
        if (fact == "uptime") {
            if (const auto seconds = wholeNumber(value))
                return m_launchd.setUptime(*seconds);
        }
        usage();
    }

    Launchd& m_launchd;
    CallerRef m_caller;
    std::vector<std::string> m_arguments;
};

} // namespace

void serveSandboxctl(Launchd& launchd, const CallerRef& caller)
{
    SandboxctlRequest(launchd, caller).serve();
}

void serveDiskutil(Launchd& launchd, const CallerRef& caller)
{
    std::vector<std::string> arguments{disksProgram, "diskutil"};
    arguments.insert(arguments.end(), caller->arguments().begin(), caller->arguments().end());
    launchd.spawnFor(caller, *accountNamed("root"), arguments);
}
