#include "VintoraCore/Support/ThreadHandOff.h"

void handOver() {}

void takeOver() {}
