#include "VintoraCore/Platform/FileTimes.h"

static std::chrono::nanoseconds sinceEpoch(const timespec& time)
{
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

FileTimes fileTimes(const struct stat& status)
{
    return {.content = sinceEpoch(status.st_mtimespec), .status = sinceEpoch(status.st_ctimespec)};
}
