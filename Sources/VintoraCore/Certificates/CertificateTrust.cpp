#include "VintoraCore/Certificates/CertificateTrust.h"

#include "VintoraCore/Support/Quoting.h"

#include <QFile>
#include <QFileInfo>

namespace CertificateTrust {

namespace {

QString rootCertificate(const QString& folder)
{
    return folder + QStringLiteral("/rootCA.pem");
}

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()), Error::Written::nothing);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError)
        throw Error(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()), Error::Written::nothing);
    return QString::fromUtf8(bytes);
}

} // namespace

MissingRoot::MissingRoot()
    : Error(QStringLiteral("The local certificate authority has not been created yet."), Written::nothing)
{
}

std::optional<QString> caRoot(const QString& mkcert, CommandRunning& runner)
{
    QString folder;
    try {
        folder = runner.run(shellQuoted(mkcert) + QStringLiteral(" -CAROOT")).trimmed();
    } catch (const Error&) {
        return std::nullopt; // an mkcert that cannot name its folder has no authority to trust
    }
    if (folder.isEmpty() || !QFileInfo::exists(rootCertificate(folder)))
        return std::nullopt;
    return folder;
}

bool isTrustedForSsl(const QString& path, CommandRunning& runner)
{
    try {
        runner.run(QStringLiteral("/usr/bin/security verify-cert -c ") + shellQuoted(path) + QStringLiteral(" -p ssl"));
        return true;
    } catch (const Error&) {
        return false; // verify-cert fails for an untrusted certificate; its reason does not matter here
    }
}

bool isTrusted(const QString& mkcert, CommandRunning& runner)
{
    const auto folder = caRoot(mkcert, runner);
    return folder && isTrustedForSsl(rootCertificate(*folder), runner);
}

void trust(const QString& mkcert, CommandRunning& runner, const SetTrust& setTrust)
{
    const auto folder = caRoot(mkcert, runner);
    if (!folder)
        throw MissingRoot();
    const QString path = rootCertificate(*folder);
    const auto certificate = Certificate::fromPEM(readText(path));
    if (!certificate)
        throw MissingRoot();
    // An authority that a keychain holds already makes `security` fail, which is as good as adding it.
    runner.run(QStringLiteral("/usr/bin/security add-certificates ") + shellQuoted(path) + QStringLiteral(" || true"));
    setTrust(*certificate);
}

} // namespace CertificateTrust
