#include "VintoraCore/Certificates/SSLCManager.h"

#include "VintoraCore/Certificates/CertificateTrust.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Support/CommandFailed.h"
#include "VintoraCore/Support/Quoting.h"

#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

const QStringList localNames{QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), QStringLiteral("::1"),
                             QStringLiteral("*.test"),    QStringLiteral("*.local"),   QStringLiteral("*.localhost")};

bool isFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

// What a command printed, or nothing when it failed.
std::optional<QString> outputOf(CommandRunning& runner, const QString& command)
{
    try {
        return runner.run(command).trimmed();
    } catch (const Error&) {
        return std::nullopt;
    }
}

void makeFolder(const QString& folder)
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (error)
        throw Error(
            QStringLiteral("Could not create the folder %1: %2").arg(folder, QString::fromStdString(error.message())),
            Error::Written::nothing);
}

} // namespace

SSLCManager::Failure::Failure(int code, QString message)
    : Error(std::move(message), code == 4 ? Written::nothing : Written::unknown)
    , m_code(code)
{
}

SSLCManager::SSLCManager(CommandRunning& runner, Setting setting)
    : m_runner(runner)
    , m_setting(std::move(setting))
{
    checkStatus();
}

SSLCManager& SSLCManager::shared()
{
    static SSLCManager manager(ShellRunner::shared(), {.sslDirectory = ConfigStore::shared().sslDirectory()});
    return manager;
}

SSLCManager::Status SSLCManager::status() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

void SSLCManager::checkStatus()
{
    Status next = status();
    const auto mkcert = mkcertPath();
    next.mkcertInstalled = mkcert.has_value();
    next.caInstalled = false;
    if (mkcert) {
        const QString root = outputOf(m_runner, shellQuoted(*mkcert) + QStringLiteral(" -CAROOT")).value_or(QString());
        if (!root.isEmpty()) {
            const QString certificate = root + QStringLiteral("/rootCA.pem");
            const QString key = root + QStringLiteral("/rootCA-key.pem");
            if (isFile(certificate)) {
                next.caCertPath = certificate;
                next.caInstalled = CertificateTrust::isTrustedForSsl(certificate, m_runner);
            }
            if (isFile(key))
                next.caKeyPath = key;
        }
    }
    publish(next);
}

void SSLCManager::publish(const Status& status)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_status == status)
            return;
        m_status = status;
    }
    emit statusChanged(status);
}

QString SSLCManager::getInstallMKCertCommand()
{
    return QStringLiteral("brew install mkcert nss");
}

QString SSLCManager::getInstallCACommand()
{
    return QStringLiteral("mkcert -install");
}

std::optional<QString> SSLCManager::mkcertPath() const
{
    for (const auto& candidate : m_setting.mkcertPaths) {
        if (isFile(candidate))
            return candidate;
    }
    // zsh's `which` also answers for an alias or a function, which is no program to run.
    const auto found = outputOf(m_runner, QStringLiteral("which mkcert"));
    if (found && found->startsWith(u'/') && isFile(*found))
        return found;
    return std::nullopt;
}

SSLCManager::ServerCertificate SSLCManager::serverCertificate() const
{
    return {.certPath = m_setting.sslDirectory + QStringLiteral("/server.crt"),
            .keyPath = m_setting.sslDirectory + QStringLiteral("/server.key")};
}

QStringList SSLCManager::certificateNames(const QStringList& additionalDomains)
{
    QStringList names = localNames;
    for (const auto& name : additionalDomains) {
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

SSLCManager::ServerCertificate SSLCManager::generateServerCert(const QStringList& additionalDomains) const
{
    const auto mkcert = mkcertPath();
    if (!mkcert)
        throw Failure(4, QStringLiteral("mkcert is not installed. Run `brew install mkcert`, or turn SSL off for the "
                                        "site."));
    makeFolder(m_setting.sslDirectory);

    const ServerCertificate made = serverCertificate();
    QStringList arguments{shellQuoted(*mkcert), QStringLiteral("-cert-file"), shellQuoted(made.certPath),
                          QStringLiteral("-key-file"), shellQuoted(made.keyPath)};
    for (const auto& name : certificateNames(additionalDomains))
        arguments.append(shellQuoted(name));
    const QString command = arguments.join(u' ');
    try {
        // One stream, so that the message holds what mkcert printed in the order it printed it.
        m_runner.run(command + QStringLiteral(" 2>&1"));
    } catch (const CommandFailed& failure) {
        throw Failure(1,
                      QStringLiteral("Command failed: ") + command + QStringLiteral("\nOutput: ") + failure.detail());
    }
    return made;
}
