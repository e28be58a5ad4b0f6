// Preloaded into every program of the sandbox (/etc/ld.so.preload): uname() reports the architecture that
// /run/sandbox/machine/arch names, arm64 unless `sandboxctl machine arch` said otherwise, as a Mac with Apple silicon
// would. Everything else is the kernel's.

#include <cstring>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

extern "C" __attribute__((visibility("default"))) int uname(struct utsname* name)
{
    if (::syscall(SYS_uname, name) != 0)
        return -1;
    char architecture[sizeof name->machine] = "arm64";
    if (const int file = ::open("/run/sandbox/machine/arch", O_RDONLY | O_CLOEXEC); file >= 0) {
        const auto count = ::read(file, architecture, sizeof architecture - 1);
        ::close(file);
        if (count > 0) {
            architecture[count] = '\0';
            architecture[std::strcspn(architecture, "\n")] = '\0';
        }
    }
    std::strcpy(name->machine, architecture);
    return 0;
}
