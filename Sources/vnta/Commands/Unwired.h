#pragma once

#include "VintoraCore/Support/Error.h"

#include <QString>

// The failure of a live service whose core part this build does not have yet: the command stops with a plain
// sentence instead of acting on a guess.
[[noreturn]] inline void notInThisVersion(const QString& what)
{
    throw Error(what + QStringLiteral(" is not part of this version of Vintora."), Error::Written::nothing);
}
