#pragma once

#include "VintoraCore/Records/PHPCatalog.h"
#include "vintora/Forms/ServerPicker.h"
#include "vintora/Models/PHPDraft.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class PHPIniEditor;
class QToolButton;
class QVBoxLayout;

// What the PHP section of a site form asks of the system; the blocking calls run off the interface thread.
struct PHPSectionServices {
    std::function<bool()> supportsFPM;
    std::function<QList<PHPVersion>()> catalog;
    std::function<bool(const QString& formula)> isInstalled;
    // Apache's live configuration loads no PHP module.
    std::function<bool()> apacheLacksPHP;
    ServerPickerServices server;

    static PHPSectionServices live();
};

// The notices under the PHP picker, in their order.
QStringList phpNotices(const PHPDraft& draft, std::optional<bool> installed, bool apacheLacksPHP);

// The "PHP" part of the site forms: the version, a notice when Apache has no PHP module or the version still has to
// be installed, and under "Advanced" the server in front of PHP and the php.ini overrides. It edits its draft and
// nothing else.
class PHPSiteSection : public QWidget {
    Q_OBJECT

public:
    PHPSiteSection(PHPDraft draft, PHPSectionServices services, QWidget* parent = nullptr);

    const PHPDraft& draft() const { return m_draft; }
    // Sets the version unless the user chose one already.
    void offerVersion(const QString& version);

private:
    void build();
    void buildAdvanced(QVBoxLayout* layout);
    void redraw();
    void checkInstalled();

    PHPDraft m_draft;
    PHPSectionServices m_services;
    QList<PHPVersion> m_catalog;
    bool m_apacheLacksPHP = false;
    std::optional<bool> m_installed;
    int m_checks = 0;

    QComboBox* m_version = nullptr;
    QLabel* m_notices = nullptr;
    QToolButton* m_advancedToggle = nullptr;
    QWidget* m_advanced = nullptr;
    ServerPicker* m_server = nullptr;
    PHPIniEditor* m_ini = nullptr;
};
