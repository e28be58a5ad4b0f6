#include "VintoraCore/Support/ThreadHandOff.h"

#include <sanitizer/tsan_interface.h>

namespace {

// One token for every hand-over: taking over then sees all that any thread handed over before, which can hide a race
// but never shows one that is not there.
char token;

} // namespace

void handOver()
{
    __tsan_release(&token);
}

void takeOver()
{
    __tsan_acquire(&token);
}
