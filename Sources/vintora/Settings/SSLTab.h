#pragma once

#include "vintora/Settings/CertificateGeneration.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class ConfigStore;
class MessageStrip;
class QPushButton;
class PageStack;
class SettingField;
class SSLCManager;

// The SSL tab: whether mkcert and its authority are ready, the commands that make them so, one certificate for
// every site, and the certificate and key paths that the sites use.
class SSLTab : public QWidget {
    Q_OBJECT

public:
    SSLTab(ConfigStore& config, SSLCManager& certificates, CertificateServices generation = CertificateServices::live(),
           QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* mkcertMissing();
    QWidget* mkcertReady();
    QWidget* commandRow(const QString& command);
    QCoro::Task<> generate();
    void refresh();
    void refreshFields();

    ConfigStore& m_config;
    SSLCManager& m_certificates;
    CertificateServices m_generation;
    bool m_processing = false;
    PageStack* m_tool;
    PageStack* m_authority = nullptr;
    QPushButton* m_generate = nullptr;
    SettingField* m_certPath;
    SettingField* m_keyPath;
    MessageStrip* m_strip;
};
