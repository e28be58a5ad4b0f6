#pragma once

#include "VintoraCore/Certificates/SSLCManager.h"
#include "VintoraCore/Records/AppConfiguration.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Records/Domain.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>

// Keeps the HTTPS virtual hosts supplied with a certificate. Every save of the site list prepares it first, and the
// setup makes it once. The configuration says which certificate and key Apache uses: the managed pair that mkcert
// makes, or any other that the user chose, which is never replaced while both of its files exist.
class CertificateSetup {
public:
    enum class Action { nothing, create, refresh };

    using FileExists = std::function<bool(const QString& path)>;

    // `manager` and `store` must outlive the setup. Without `fileExists`, the file system answers.
    CertificateSetup(SSLCManager& manager, ConfigStore& store, FileExists fileExists = {});

    static CertificateSetup& shared();

    // The managed certificate, "server.crt" in the configuration's "ssl" folder.
    QString managedCertPath() const;
    // The configured certificate and key both exist.
    bool configuredFilesExist() const;

    // What a save of `domains` must do: nothing without an HTTPS site; create when the configured certificate or key
    // is missing; refresh the managed certificate, so that it holds every current name; and nothing for a certificate
    // of the user's own.
    static Action action(const QList<Domain>& domains, const AppConfiguration& config, const QString& managedCert,
                         const FileExists& fileExists);

    // Makes the managed certificate for every name and alias of `domains`, HTTPS or not, and points the configuration
    // at it. Throws what `SSLCManager::generateServerCert` throws, leaving the configuration as it was, or the
    // failure to save the configuration.
    void create(const QList<Domain>& domains) const;

    // Brings the certificate up to date before a save of `domains` writes anything. A failure to create a missing
    // certificate is thrown, for the save must not go on without one; a failure to refresh the managed certificate
    // is returned, for the one there still serves and the save goes on with a warning.
    std::exception_ptr prepare(const QList<Domain>& domains) const;

private:
    SSLCManager& m_manager;
    ConfigStore& m_store;
    FileExists m_fileExists;
};
