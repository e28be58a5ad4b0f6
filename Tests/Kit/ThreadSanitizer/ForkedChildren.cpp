#include <cerrno>
#include <csignal>
#include <cstdarg>

#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Qt starts a process through clone() with the parent's memory shared until the child runs exec, as vfork() does.
// ThreadSanitizer cannot follow such a child: its hooks run in the child on the parent's own state, and the parent
// then stops at the sanitizer's check. The sanitizer makes every vfork() a fork() for this reason; this does the same
// for Qt's clone(), in the test programs built with it. The process that Qt is handed back is the same: its number,
// and the pidfd it asked for.
extern "C" int __interceptor_clone(int (*entry)(void*), void* stack, int flags, void* argument, int* parentTid,
                                   void* tls, int* childTid);

extern "C" int clone(int (*entry)(void*), void* stack, int flags, void* argument, ...)
{
    va_list rest;
    va_start(rest, argument);
    auto* const parentTid = va_arg(rest, int*);
    auto* const tls = va_arg(rest, void*);
    auto* const childTid = va_arg(rest, int*);
    va_end(rest);
    constexpr int sharedUntilExec = CLONE_VM | CLONE_VFORK;
    if ((flags & sharedUntilExec) != sharedUntilExec)
        return __interceptor_clone(entry, stack, flags, argument, parentTid, tls, childTid);

    const pid_t child = fork();
    if (child == 0)
        _exit(entry(argument));
    if (child > 0 && (flags & CLONE_PIDFD) != 0) {
        // An unreaped child keeps its number, so the descriptor cannot name another process.
        const auto descriptor = int(syscall(SYS_pidfd_open, child, 0));
        if (descriptor < 0) {
            const int error = errno;
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            errno = error;
            return -1;
        }
        *parentTid = descriptor;
    }
    return child;
}
