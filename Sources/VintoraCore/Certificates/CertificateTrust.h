#pragma once

#include "VintoraCore/Privileged/Certificate.h"
#include "VintoraCore/Support/CommandRunning.h"
#include "VintoraCore/Support/Error.h"

#include <QString>

#include <functional>
#include <optional>

// Whether the operating system trusts mkcert's local certificate authority for SSL, and trusting it. `mkcert` is the
// path of the mkcert program; every command goes through `runner`. Nothing is kept between calls.
namespace CertificateTrust {

class MissingRoot : public Error {
public:
    MissingRoot();
};

// Records the trust of one certificate; may throw.
using SetTrust = std::function<void(const Certificate& certificate)>;

// The folder of mkcert's authority, as mkcert names it, when it holds "rootCA.pem"; nothing otherwise, also when
// mkcert fails.
std::optional<QString> caRoot(const QString& mkcert, CommandRunning& runner);

// The certificate in the PEM file at `path` is trusted for SSL. False when that cannot be told.
bool isTrustedForSsl(const QString& path, CommandRunning& runner);

// mkcert's authority exists and is trusted for SSL.
bool isTrusted(const QString& mkcert, CommandRunning& runner);

// Adds mkcert's authority to a keychain, where it may already be, and has `setTrust` trust it. Throws `MissingRoot`
// when there is no authority yet or its file holds no certificate, `Error` when the file cannot be read, and what
// `setTrust` throws.
void trust(const QString& mkcert, CommandRunning& runner, const SetTrust& setTrust);

} // namespace CertificateTrust
