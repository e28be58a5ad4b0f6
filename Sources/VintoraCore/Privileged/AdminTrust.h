#pragma once

#include "VintoraCore/Privileged/Certificate.h"
#include "VintoraCore/Support/Clock.h"
#include "VintoraCore/Support/CommandRunning.h"
#include "VintoraCore/Support/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Trust for local certificate authorities, machine-wide and for SSL, in the administrator trust settings, written
// with the `security` tool of the system. On a Mac it asks for an administrator's authorisation itself, once per
// change, so several authorities are written as one merged document when that can be done.
namespace AdminTrust {

// The trust settings are not of the shape that a merge can work on.
class Unreadable : public Error {
public:
    Unreadable();
};

// Trusts each certificate as a root for SSL. Two or more are first written as one merged document; when the present
// settings cannot be read or merged, or the import fails for another reason than a refusal, they are trusted one by
// one. A refusal throws `PrivilegedHelperFailed` with "macOS did not trust the local certificate authority: " and
// what `security` said; the certificates before it stay trusted. An empty list does nothing. `clock` stamps the
// merged entries.
void set(const QList<Certificate>& certificates, CommandRunning& runner, const Clock& clock = Clock::system());

// The administrator trust settings `existing` (none when there are none yet), in the form that `security
// trust-settings-export` writes, with an entry that trusts each of `certificates` as a root for SSL, stamped `date`.
// Every other key and entry is kept; an entry for the same certificate is replaced. Throws the reader's `Error` for
// data that is no property list, and `Unreadable` for settings of another shape or a certificate whose issuer or
// serial number cannot be found.
QByteArray merged(const std::optional<QByteArray>& existing, const QList<Certificate>& certificates,
                  const QDateTime& date);

// The key of a certificate's entry: the SHA-1 of its DER as 40 upper-case hexadecimal digits.
QString digestKey(const Certificate& certificate);

} // namespace AdminTrust
