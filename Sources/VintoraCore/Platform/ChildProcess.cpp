#include "VintoraCore/Platform/ChildProcess.h"

#include "VintoraCore/Platform/SystemFailure.h"

#include <cerrno>

#include <sys/wait.h>

int waitForChild(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw SystemFailure("Could not wait for process " + std::to_string(pid), errno);
    }
    return status;
}
