#include "VintoraCore/Platform/ChildProcessSpawn.h"

#include "VintoraCore/Platform/SystemFailure.h"

#include <atomic>
#include <csignal>

extern char** environ;

namespace {

std::atomic<SpawnWatcher> spawnWatcher{nullptr};

} // namespace

void watchSpawns(SpawnWatcher watcher)
{
    spawnWatcher = watcher;
}

void announceSpawn(const ChildSpawn& spawn)
{
    if (const SpawnWatcher watcher = spawnWatcher.load())
        watcher(spawn);
}

SpawnParts::SpawnParts(const ChildSpawn& spawn)
{
    m_strings.append(spawn.program);
    m_strings.append(spawn.arguments);
    for (auto& string : m_strings)
        m_argv.push_back(string.data());
    m_argv.push_back(nullptr);

    posix_spawnattr_init(&m_attributes);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&m_attributes, &all);
    posix_spawnattr_setsigmask(&m_attributes, &none);
    if (spawn.ownProcessGroup) {
        posix_spawnattr_setpgroup(&m_attributes, 0);
        m_flags |= POSIX_SPAWN_SETPGROUP;
    }

    posix_spawn_file_actions_init(&m_actions);
    for (const auto& [child, ours] : spawn.descriptors) {
        posix_spawn_file_actions_adddup2(&m_actions, ours, child);
        m_highest = std::max(m_highest, child);
    }
}

SpawnParts::~SpawnParts()
{
    posix_spawn_file_actions_destroy(&m_actions);
    posix_spawnattr_destroy(&m_attributes);
}

void SpawnParts::setFlags(short systemFlags)
{
    posix_spawnattr_setflags(&m_attributes, short(m_flags | systemFlags));
}

pid_t SpawnParts::start(const char* program)
{
    pid_t pid = 0;
    if (const int failure = posix_spawn(&pid, program, &m_actions, &m_attributes, argv(), environ))
        throw SystemFailure(std::string("Could not start ") + program, failure);
    return pid;
}
