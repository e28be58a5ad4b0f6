// sandboxctl: plays the world around the product (people, the screen, the password dialog, the machine's facts).
// launchd does the work, so that what it starts lives inside the sandbox whoever asked.

#include "Common/Control.h"

int main(int count, char** arguments)
{
    forwardAndExit("sandboxctl", {arguments + 1, size_t(count - 1)});
}
