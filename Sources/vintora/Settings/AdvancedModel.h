#pragma once

#include "VintoraCore/Platform/LoginItem.h"
#include "VintoraCore/Privileged/PrivilegedAccess.h"
#include "VintoraCore/Sites/BackupManager.h"
#include "VintoraCore/Sites/PermissionAuditor.h"
#include "vintora/Settings/CertificateGeneration.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What the Advanced tab reads and does on this Mac. The backup, restore and scan run off the main thread; the
// administrator actions block the main thread while macOS shows its dialogs, as they are meant to.
struct AdvancedServices {
    std::function<void(const QString& file)> exportBackup;
    std::function<BackupData(const QString& file)> importBackup;
    // Saves the backup and restarts Apache; the save's notices go to `notice`.
    std::function<void(const BackupData&, const std::function<void(const Error&)>& notice)> restore;
    std::function<QList<PermissionFinding>()> scan;
    std::function<void(bool remove)> syncSiteLinks;

    std::function<PrivilegedAccess::Status()> status;
    std::function<std::optional<PrivilegedAccess::Approval>()> approval;
    std::function<void(std::optional<bool> everyAccount)> install;
    std::function<void(bool everyAccount)> remove;
    std::function<void()> trustCA;
    std::function<bool()> caFileExists;
    std::function<bool()> isCATrusted;
    // Why the last set-up could not trust the certificate authority.
    std::function<std::optional<QString>()> caTrustProblem;
    std::function<void()> refreshAccounts;

    std::function<bool()> helperBundled;
    // The status of the helper's login item.
    std::function<LoginItem::Status()> helperItem;
    std::function<QString()> helperStatus;
    std::function<void(bool on)> setHelper;

    static AdvancedServices live();
};

// "Not set up, asks for your password each time" and the other states of administrator access.
QString privilegeStatusText(PrivilegedAccess::Status status, std::optional<PrivilegedAccess::Approval> approval);

// The Advanced tab without its widgets: backups, the ownership audit, offloaded-site links, administrator access,
// the certificate authority and the menu-bar helper, and the one message that says how the last action ended.
// Main thread only.
class AdvancedModel : public QObject {
    Q_OBJECT

public:
    explicit AdvancedModel(AdvancedServices services = AdvancedServices::live(), QObject* parent = nullptr);

    const std::optional<StripMessage>& message() const { return m_message; }
    bool isProcessing() const { return m_processing; }
    PrivilegedAccess::Status privilege() const { return m_privilege; }
    const std::optional<PrivilegedAccess::Approval>& approval() const { return m_approval; }
    QString privilegeStatus() const { return privilegeStatusText(m_privilege, m_approval); }
    bool caUntrusted() const { return m_caUntrusted; }
    bool helperOn() const { return m_helperOn; }
    const QString& helperStatus() const { return m_helperStatus; }
    bool helperBundled() const { return m_services.helperBundled(); }

    // The buttons of the administrator-access card.
    QString setUpTitle() const;
    bool offersRemoveForThisAccount() const;
    bool offersRemoveForEveryone() const { return m_privilege != PrivilegedAccess::Status::notInstalled; }

    void exportBackup(const QString& file);
    QCoro::Task<> restoreBackup(QString file);
    // The findings to show in the audit sheet; empty when there are none.
    QCoro::Task<QList<PermissionFinding>> runPermissionAudit();
    void showFixReport(const QString& text, bool isError);
    void linkOffloadedSites(bool link);

    void setUpPrivileges(std::optional<bool> everyAccount);
    void removePrivileges(bool everyAccount);
    void trustCertificates();
    void setHelper(bool on);

signals:
    void changed();
    // A restore ended, well or not: the site list on disk may differ from the one the window shows.
    void restoreEnded();

private:
    void tell(const QString& text, bool isError);
    // Reads the state of administrator access again. Returns the trust problem of the last set-up while the
    // authority is still untrusted.
    std::optional<QString> refreshPrivileges();

    AdvancedServices m_services;
    std::optional<StripMessage> m_message;
    bool m_processing = false;
    PrivilegedAccess::Status m_privilege;
    std::optional<PrivilegedAccess::Approval> m_approval;
    bool m_caUntrusted = false;
    bool m_helperOn = false;
    QString m_helperStatus;
};
