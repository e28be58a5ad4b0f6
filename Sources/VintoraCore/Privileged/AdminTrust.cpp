#include "VintoraCore/Privileged/AdminTrust.h"

#include "VintoraCore/Support/CommandFailed.h"
#include "VintoraCore/Support/ConfigFileManagerErrors.h"
#include "VintoraCore/Support/Quoting.h"

#include <QDir>
#include <QTemporaryFile>

namespace {

const QString refused = QStringLiteral("macOS did not trust the local certificate authority: ");

void trust(const Certificate& certificate, CommandRunning& runner)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/vintora-ca-XXXXXX.pem"));
    const QByteArray pem = certificate.pem();
    if (!file.open() || file.write(pem) != pem.size() || !file.flush())
        throw PrivilegedHelperFailed(refused + file.errorString());
    try {
        runner.run(QStringLiteral("/usr/bin/security add-trusted-cert -d -r trustRoot"
                                  " -k /Library/Keychains/System.keychain -p ssl ")
                   + shellQuoted(file.fileName()));
    } catch (const CommandFailed& failure) {
        throw PrivilegedHelperFailed(refused + failure.detail().trimmed());
    } catch (const Error& failure) {
        throw PrivilegedHelperFailed(refused + failure.message());
    }
}

} // namespace

void AdminTrust::set(const QList<Certificate>& certificates, CommandRunning& runner)
{
    for (const auto& certificate : certificates)
        trust(certificate, runner);
}
