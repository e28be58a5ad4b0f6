#pragma once

#include "VintoraCore/Support/CommandRunning.h"
#include "VintoraCore/Support/Error.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

// mkcert and the one server certificate that it makes for every HTTPS site, signed by its local certificate
// authority. It tells the settings what is installed, and `generateServerCert` is the only place that runs mkcert
// to make a certificate.
class SSLCManager : public QObject {
    Q_OBJECT

public:
    // A failure of mkcert's work. `code` is 4 when there is no mkcert, and 1 when a command failed.
    class Failure : public Error {
    public:
        Failure(int code, QString message);

        int code() const noexcept { return m_code; }

    private:
        int m_code;
    };

    struct Setting {
        // Where mkcert is looked for first, in this order; then the search path of a login shell.
        QStringList mkcertPaths{QStringLiteral("/opt/homebrew/bin/mkcert"), QStringLiteral("/usr/local/bin/mkcert")};
        // The folder of the managed certificate and its key: the configuration's "ssl" folder.
        QString sslDirectory;
    };

    // What the settings show.
    struct Status {
        bool mkcertInstalled = false;
        // The operating system trusts mkcert's authority for SSL.
        bool caInstalled = false;
        // "<CAROOT>/rootCA.pem" and "<CAROOT>/rootCA-key.pem" once they have been seen; empty before.
        QString caCertPath;
        QString caKeyPath;

        bool operator==(const Status&) const = default;
    };

    struct ServerCertificate {
        QString certPath;
        QString keyPath;
    };

    // `runner` must outlive the manager. Checks the status at once.
    SSLCManager(CommandRunning& runner, Setting setting);

    // The live manager, over the configuration's "ssl" folder, on `ShellRunner::shared()`.
    static SSLCManager& shared();

    Status status() const;
    bool isMkcertInstalled() const { return status().mkcertInstalled; }
    bool isCAInstalled() const { return status().caInstalled; }
    QString caCertPath() const { return status().caCertPath; }
    QString caKeyPath() const { return status().caKeyPath; }

    // Looks again at mkcert and its authority, and blocks until the commands that tell have ended. A path that is
    // not found keeps what was seen before.
    void checkStatus();

    // The commands that the settings offer to copy; they are never run here.
    static QString getInstallMKCertCommand();
    static QString getInstallCACommand();

    // The mkcert that is used: the first of the fixed places that holds a file, else the one that a login shell
    // finds on its search path.
    std::optional<QString> mkcertPath() const;

    // "<ssl folder>/server.crt" and "<ssl folder>/server.key".
    ServerCertificate serverCertificate() const;

    // Makes the server certificate for the local names and `additionalDomains`, overwriting the one there, and
    // returns where it lies. Throws `Failure` 4 without mkcert, `Failure` 1 when mkcert fails, and `Error` when the
    // folder cannot be made.
    ServerCertificate generateServerCert(const QStringList& additionalDomains) const;

    // The names that a server certificate is made for: the local ones, then each of `additionalDomains` not yet
    // among them (compared exactly), in their order.
    static QStringList certificateNames(const QStringList& additionalDomains);

signals:
    void statusChanged(const SSLCManager::Status& status);

private:
    void publish(const Status& status);

    CommandRunning& m_runner;
    const Setting m_setting;

    mutable std::mutex m_mutex;
    Status m_status;
};
