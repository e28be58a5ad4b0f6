#include "vintora/Setup/AccountSetupModel.h"

#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Sites/AccountSites.h"
#include "VintoraCore/Support/Error.h"
#include "vintora/Setup/DriveHelper.h"

#include <algorithm>

AccountSetupServices AccountSetupServices::live()
{
    return {
        .status = [] { return PrivilegedAccess::shared().status(); },
        .install =
            [](std::optional<bool> everyAccount) {
                PrivilegedAccess::shared().install(everyAccount, {}, true, AccountSetupModel::prompt);
            },
        .refreshAccounts = [] { AccountSites::shared().refresh(); },
        .enableDriveHelper = [] { DriveHelper::shared().setEnabled(true); },
        .markDone =
            [] {
                ignoringFailure("the sheet shows again at the next launch", [] {
                    ConfigStore::shared().update([](auto& config) { config.setAccountSetupDone(true); });
                });
            },
    };
}

AccountSetupRow rowOf(const AccountSetup::Item& item, PrivilegedAccess::Status privilege)
{
    using Status = PrivilegedAccess::Status;
    if (const auto* approve = std::get_if<AccountSetup::Approve>(&item)) {
        const QString title = QStringLiteral("Administrator access");
        if (privilege == Status::ready)
            return {.title = title,
                    .text =
                        QStringLiteral("Approved. Restarting Apache and saving sites no longer ask for a password."),
                    .approved = true};
        if (approve->helperInstalled && privilege == Status::notApproved)
            return {.title = title,
                    .text = QStringLiteral("An administrator has set up Vintora on this Mac, but not for this "
                                           "account. Approving needs an administrator name and password once."),
                    .button = QStringLiteral("Approve This Account…"),
                    .action = AccountSetupRow::Action::approveKeepingChoice};
        if (approve->helperInstalled)
            return {.title = title,
                    .text = QStringLiteral("This version changed the administrator helper. Until it is updated, "
                                           "saving sites and restarting Apache ask for a password."),
                    .button = QStringLiteral("Update…"),
                    .action = AccountSetupRow::Action::approveKeepingChoice};
        return {.title = title,
                .text = QStringLiteral("One administrator password, then restarting Apache, editing /etc/hosts and "
                                       "fixing ownership run without prompts."),
                .button = QStringLiteral("Set Up…"),
                .action = AccountSetupRow::Action::setUp,
                .toggle = QStringLiteral("Approve every account on this Mac")};
    }
    if (const auto* ask = std::get_if<AccountSetup::AskAdminToInstall>(&item))
        return {.title = QStringLiteral("Installing tools"),
                .text = QStringLiteral("Homebrew belongs to the %1 account, so installing or updating PHP and other "
                                       "tools needs that account. Sites, restarts and settings work from here.")
                            .arg(ask->owner)};
    return {.text = QStringLiteral("It starts the databases when an offload drive connects and ejects drives safely, "
                                   "even when Vintora is closed."),
            .toggle = QStringLiteral("Start the menu bar helper at login")};
}

AccountSetupModel::AccountSetupModel(AccountSetup setup, AccountSetupServices services, QObject* parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_services(std::move(services))
    , m_privilege(m_services.status())
{
}

void AccountSetupModel::approve(std::optional<bool> everyAccount)
{
    try {
        m_services.install(everyAccount);
        m_message.reset();
        m_isError = false;
    } catch (const Error& error) {
        m_message = QStringLiteral("Setup failed: ") + error.message();
        m_isError = true;
    }
    m_privilege = m_services.status();
    m_services.refreshAccounts();
    emit changed();
}

bool AccountSetupModel::finish()
{
    const bool hasHelper = std::ranges::any_of(
        m_setup.items, [](const auto& item) { return std::holds_alternative<AccountSetup::DriveHelper>(item); });
    if (hasHelper && startHelper) {
        try {
            m_services.enableDriveHelper();
        } catch (const Error& error) {
            m_message = QStringLiteral("Drive Helper: ") + error.message();
            m_isError = true;
            emit changed();
            return false;
        }
    }
    m_services.markDone();
    return true;
}
