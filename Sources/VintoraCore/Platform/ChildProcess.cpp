#include "VintoraCore/Platform/ChildProcess.h"

#include "VintoraCore/Platform/Descriptor.h"
#include "VintoraCore/Platform/SystemFailure.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

int waitForChild(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw SystemFailure("Could not wait for process " + std::to_string(pid), errno);
    }
    return status;
}

ChildOutput runChild(const QByteArray& program, const QList<QByteArray>& arguments)
{
    const Descriptor null(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!null)
        throw SystemFailure("Could not open /dev/null", errno);
    auto [read, write] = makePipe();
    const pid_t child = spawnChild(
        {.program = program,
         .arguments = arguments,
         .descriptors = {{STDIN_FILENO, null.get()}, {STDOUT_FILENO, write.get()}, {STDERR_FILENO, write.get()}}});
    write.reset();

    ChildOutput result;
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(read.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        result.output.append(buffer, count);
    }
    result.status = waitForChild(child);
    return result;
}
