#pragma once

#include "VintoraCore/Platform/ChildProcess.h"

#include <vector>

#include <spawn.h>

// What both systems' `spawnChild` share: the argument vector and the signal attributes. Each side adds the file
// actions that close everything else, which only its own C library can express.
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

    // Starts the child; throws `SystemFailure` when it cannot.
    pid_t start(const char* program);

private:
    QList<QByteArray> m_strings;
    std::vector<char*> m_argv;
    posix_spawnattr_t m_attributes;
    posix_spawn_file_actions_t m_actions;
    int m_highest = 2;
};
