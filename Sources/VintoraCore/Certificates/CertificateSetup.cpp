#include "VintoraCore/Certificates/CertificateSetup.h"

#include <QFileInfo>

#include <algorithm>

CertificateSetup::CertificateSetup(SSLCManager& manager, ConfigStore& store, FileExists fileExists)
    : m_manager(manager)
    , m_store(store)
    , m_fileExists(fileExists ? std::move(fileExists) : [](const QString& path) { return QFileInfo::exists(path); })
{
}

CertificateSetup& CertificateSetup::shared()
{
    static CertificateSetup setup(SSLCManager::shared(), ConfigStore::shared());
    return setup;
}

QString CertificateSetup::managedCertPath() const
{
    return m_manager.serverCertificate().certPath;
}

bool CertificateSetup::configuredFilesExist() const
{
    const AppConfiguration config = m_store.config();
    return m_fileExists(config.sslCertPath) && m_fileExists(config.sslKeyPath);
}

CertificateSetup::Action CertificateSetup::action(const QList<Domain>& domains, const AppConfiguration& config,
                                                  const QString& managedCert, const FileExists& fileExists)
{
    if (std::ranges::none_of(domains, &Domain::sslEnabled))
        return Action::nothing;
    if (!fileExists(config.sslCertPath) || !fileExists(config.sslKeyPath))
        return Action::create;
    if (config.sslCertPath == managedCert)
        return Action::refresh;
    return Action::nothing;
}

void CertificateSetup::create(const QList<Domain>& domains) const
{
    QStringList names;
    for (const auto& domain : domains)
        names << domain.name << domain.validAliases();

    const auto made = m_manager.generateServerCert(names);
    m_store.update([&](AppConfiguration& config) {
        config.sslCertPath = made.certPath;
        config.sslKeyPath = made.keyPath;
    });
}

std::exception_ptr CertificateSetup::prepare(const QList<Domain>& domains) const
{
    switch (action(domains, m_store.config(), managedCertPath(), m_fileExists)) {
    case Action::nothing:
        return nullptr;
    case Action::create:
        create(domains);
        return nullptr;
    case Action::refresh:
        try {
            create(domains);
        } catch (const Error&) {
            return std::current_exception();
        }
        return nullptr;
    }
    return nullptr;
}
