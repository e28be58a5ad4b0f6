#pragma once

#include "VintoraCore/Platform/ChildProcess.h"

#include <vector>

#include <spawn.h>

// Tells the watcher of `watchSpawns`, if any, of a child about to start; each side's `spawnChild` calls it first.
void announceSpawn(const ChildSpawn& spawn);

// What both systems' `spawnChild` share: the argument vector, the signal attributes and the process group. Each side
// adds the flags and file actions that close everything else, which only its own C library can express.
class SpawnParts {
public:
    explicit SpawnParts(const ChildSpawn& spawn);
    ~SpawnParts();
    SpawnParts(const SpawnParts&) = delete;
    SpawnParts& operator=(const SpawnParts&) = delete;

    posix_spawnattr_t* attributes() { return &m_attributes; }
    posix_spawn_file_actions_t* actions() { return &m_actions; }
    char* const* argv() { return m_argv.data(); }
    // The highest descriptor number that the child is handed.
    int highestDescriptor() const { return m_highest; }

    // Sets the shared flags together with those of one system.
    void setFlags(short systemFlags);
    // Starts the child; throws `SystemFailure` when it cannot.
    pid_t start(const char* program);

private:
    QList<QByteArray> m_strings;
    std::vector<char*> m_argv;
    posix_spawnattr_t m_attributes;
    posix_spawn_file_actions_t m_actions;
    int m_highest = 2;
    short m_flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
};
