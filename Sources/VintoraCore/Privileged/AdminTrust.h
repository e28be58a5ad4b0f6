#pragma once

#include "VintoraCore/Privileged/Certificate.h"
#include "VintoraCore/Support/CommandRunning.h"

#include <QList>

// Trust for a local certificate authority, machine-wide and for SSL, written with the `security` tool of the system
// (on a Mac it asks for an administrator's authorisation itself).
namespace AdminTrust {

// Trusts each certificate in order. The first refusal throws `PrivilegedHelperFailed` with
// "macOS did not trust the local certificate authority: " and what `security` said; the certificates before it stay
// trusted.
void set(const QList<Certificate>& certificates, CommandRunning& runner);

} // namespace AdminTrust
