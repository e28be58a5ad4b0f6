#pragma once

#include <chrono>

#include <sys/stat.h>

// The two change times that `lstat` reports of an entry, which each system names its own way.
struct FileTimes {
    // The last change of its content: a program may set it to any time.
    std::chrono::nanoseconds content;
    // The last change of anything about it, content, mode, owner, links or name: only the system sets it.
    std::chrono::nanoseconds status;
};

FileTimes fileTimes(const struct stat& status);
