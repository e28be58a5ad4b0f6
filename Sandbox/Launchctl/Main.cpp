// launchctl: hands its arguments to launchd, which prints to this program's own output and answers with its status.

#include "Common/Control.h"

int main(int count, char** arguments)
{
    forwardAndExit("launchctl", {arguments + 1, size_t(count - 1)});
}
