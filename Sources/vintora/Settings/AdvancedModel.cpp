#include "vintora/Settings/AdvancedModel.h"

#include "VintoraCore/Accounts/AccountSetup.h"
#include "VintoraCore/Offload/OffloadEngine.h"
#include "VintoraCore/Platform/LoginItem.h"
#include "VintoraCore/Sites/AccountSites.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Support/Background.h"
#include "vintora/Setup/AccountSetupModel.h"
#include "vintora/Setup/DriveHelper.h"

#include <QFileInfo>
#include <QPointer>

AdvancedServices AdvancedServices::live()
{
    static const LoginItem helperItem(DriveHelper::bundleIdentifier);
    return {
        .exportBackup = [](const QString& file) { BackupManager::shared().exportBackup(file); },
        .importBackup = [](const QString& file) { return BackupManager::importBackup(file); },
        .restore =
            [](const BackupData& backup, const std::function<void(const Error&)>& notice) {
                BackupManager::shared().restore(backup, notice);
            },
        .scan = [] { return PermissionAuditor::shared().scan(ConfigFileManager::shared().parseDomains()); },
        .syncSiteLinks =
            [](bool remove) {
                ignoringFailure("a link that cannot be changed is made again at the next offload",
                                [&] { OffloadEngine::shared().syncSiteLinks(remove, false); });
            },
        .status = [] { return PrivilegedAccess::shared().status(); },
        .approval = [] { return PrivilegedAccess::shared().approval(); },
        .install =
            [](std::optional<bool> everyAccount) {
                PrivilegedAccess::shared().install(everyAccount, {}, true, AccountSetupModel::prompt);
            },
        .remove = [](bool everyAccount) { PrivilegedAccess::shared().remove(everyAccount); },
        .trustCA = [] { PrivilegedAccess::shared().trustCA(); },
        .caFileExists = [] { return QFileInfo::exists(PrivilegedAccess::caPublicPath); },
        .isCATrusted = [] { return PrivilegedAccess::shared().isCATrusted(); },
        .caTrustProblem = [] { return PrivilegedAccess::caTrustProblem(); },
        .refreshAccounts = [] { AccountSites::shared().refresh(); },
        .helperBundled = [] { return DriveHelper::shared().isBundled(); },
        .helperItem = [] { return helperItem.status(); },
        .helperStatus = [] { return DriveHelper::shared().statusText(); },
        .setHelper = [](bool on) { DriveHelper::shared().setEnabled(on); },
    };
}

QString privilegeStatusText(PrivilegedAccess::Status status, std::optional<PrivilegedAccess::Approval> approval)
{
    switch (status) {
    case PrivilegedAccess::Status::notInstalled:
        return QStringLiteral("Not set up, asks for your password each time");
    case PrivilegedAccess::Status::notApproved:
        return QStringLiteral("Set up on this Mac, not approved for this account");
    case PrivilegedAccess::Status::outdated:
        return QStringLiteral("Installed, needs an update");
    case PrivilegedAccess::Status::ready:
        break;
    }
    return approval == PrivilegedAccess::Approval::everyAccountOnly
               ? QStringLiteral("Set up for every account on this Mac, no password prompts")
               : QStringLiteral("Set up, no password prompts");
}

AdvancedModel::AdvancedModel(AdvancedServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_privilege(m_services.status())
    , m_approval(m_services.approval())
    , m_caUntrusted(m_services.caFileExists() && !m_services.isCATrusted())
    , m_helperOn(m_services.helperItem() == LoginItem::Status::enabled)
    , m_helperStatus(m_services.helperStatus())
{
}

void AdvancedModel::tell(const QString& text, bool isError)
{
    m_message = StripMessage{text, isError};
    emit changed();
}

QString AdvancedModel::setUpTitle() const
{
    switch (m_privilege) {
    case PrivilegedAccess::Status::notInstalled:
        return QStringLiteral("Set Up…");
    case PrivilegedAccess::Status::notApproved:
        return QStringLiteral("Approve This Account…");
    case PrivilegedAccess::Status::outdated:
        return QStringLiteral("Update…");
    case PrivilegedAccess::Status::ready:
        break;
    }
    return QStringLiteral("Reinstall…");
}

bool AdvancedModel::offersRemoveForThisAccount() const
{
    return m_privilege == PrivilegedAccess::Status::outdated
           || (m_privilege == PrivilegedAccess::Status::ready
               && m_approval != PrivilegedAccess::Approval::everyAccountOnly);
}

void AdvancedModel::exportBackup(const QString& file)
{
    try {
        m_services.exportBackup(file);
        tell(QStringLiteral("Backup saved to ") + QFileInfo(file).fileName(), false);
    } catch (const Error& error) {
        tell(QStringLiteral("Error: ") + error.message(), true);
    }
}

QCoro::Task<> AdvancedModel::restoreBackup(QString file)
{
    m_processing = true;
    tell(QStringLiteral("Restoring backup..."), false);
    QPointer<AdvancedModel> self(this);
    const StripMessage outcome = co_await background([services = m_services, file]() -> StripMessage {
        try {
            const BackupData backup = services.importBackup(file);
            const SaveNotices notices = saveWithNotices([&](const auto& notice) { services.restore(backup, notice); });
            if (notices.syncFailure)
                return {QStringLiteral("Error: ") + *notices.syncFailure, true};
            if (notices.notLive)
                return {QStringLiteral("Setup restored. ") + *notices.notLive};
            return {QStringLiteral("Setup restored successfully! Apache restarted.")};
        } catch (const Error& error) {
            return {QStringLiteral("Error: ") + error.message(), true};
        }
    });
    if (!self)
        co_return;
    m_processing = false;
    tell(outcome.text, outcome.isError);
    emit restoreEnded();
}

QCoro::Task<QList<PermissionFinding>> AdvancedModel::runPermissionAudit()
{
    m_processing = true;
    tell(QStringLiteral("Scanning for ownership issues..."), false);
    QPointer<AdvancedModel> self(this);
    const QList<PermissionFinding> findings = co_await background(m_services.scan);
    if (!self)
        co_return findings;
    m_processing = false;
    if (findings.isEmpty())
        tell(QStringLiteral("No ownership issues found."), false);
    else
        tell(QStringLiteral("%1 ownership issue(s) found.").arg(findings.size()), true);
    co_return findings;
}

void AdvancedModel::showFixReport(const QString& text, bool isError)
{
    tell(text, isError);
}

void AdvancedModel::linkOffloadedSites(bool link)
{
    m_services.syncSiteLinks(!link);
}

void AdvancedModel::setUpPrivileges(std::optional<bool> everyAccount)
{
    std::optional<StripMessage> outcome;
    try {
        m_services.install(everyAccount);
        outcome = StripMessage{
            QStringLiteral("Privileged actions set up. Vintora will not ask for your password again for these."),
            false};
    } catch (const Error& error) {
        outcome = StripMessage{QStringLiteral("Setup failed: ") + error.message(), true};
    }
    const auto trustProblem = refreshPrivileges();
    // The trust problem belongs to this set-up only when it succeeded; a failure keeps its own words.
    if (trustProblem && !outcome->isError)
        outcome = StripMessage{*trustProblem, true};
    tell(outcome->text, outcome->isError);
}

void AdvancedModel::removePrivileges(bool everyAccount)
{
    std::optional<StripMessage> outcome;
    try {
        m_services.remove(everyAccount);
        // An every-account approval keeps this account's passwordless access, also with an outdated script.
        const auto now = m_services.status();
        const bool stillApproved = now == PrivilegedAccess::Status::ready || now == PrivilegedAccess::Status::outdated;
        outcome = StripMessage{stillApproved ? AccountSetup::everyAccountRemovalHint
                                             : QStringLiteral("Privileged actions removed."),
                               false};
    } catch (const Error& error) {
        outcome = StripMessage{QStringLiteral("Removal failed: ") + error.message(), true};
    }
    refreshPrivileges();
    tell(outcome->text, outcome->isError);
}

std::optional<QString> AdvancedModel::refreshPrivileges()
{
    m_privilege = m_services.status();
    m_approval = m_services.approval();
    m_caUntrusted = m_services.caFileExists() && !m_services.isCATrusted();
    m_services.refreshAccounts();
    return m_caUntrusted ? m_services.caTrustProblem() : std::nullopt;
}

void AdvancedModel::trustCertificates()
{
    try {
        m_services.trustCA();
        m_message = StripMessage{QStringLiteral("Vintora certificates are trusted. Sites get them the next time they "
                                                "go live (Use My Sites, or switch accounts)."),
                                 false};
    } catch (const Error& error) {
        m_message = StripMessage{error.message(), true};
    }
    m_caUntrusted = !m_services.isCATrusted();
    emit changed();
}

void AdvancedModel::setHelper(bool on)
{
    try {
        m_services.setHelper(on);
        m_message.reset();
    } catch (const Error& error) {
        m_message = StripMessage{QStringLiteral("Drive helper: ") + error.message(), true};
    }
    // A helper just switched on stays on while macOS waits for the user to approve it.
    const LoginItem::Status item = m_services.helperItem();
    m_helperOn = item == LoginItem::Status::enabled || item == LoginItem::Status::requiresApproval;
    m_helperStatus = m_services.helperStatus();
    emit changed();
}
