#pragma once

#include "vnta/Command.h"

// Runs the command named by the second word and returns the exit status.
int dispatch(const Invocation& invocation);
