#pragma once

#include "VintoraCore/Accounts/AccountActivation.h"
#include "vnta/Command.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// How a request to make this account's sites live ended.
// The root helper as this account sees it.
enum class HelperStatus { notInstalled, notApproved, outdated, ready };

// What the database-account sync did.
struct DatabaseAccountsReport {
    QStringList created;
    QStringList skipped;
    std::optional<QString> error;
};

// What `activate`, `privileges` and `db-accounts` read and change.
struct AccountServices {
    // Homebrew's httpd.conf is converted for several accounts, and the mode is usable for this account.
    std::function<bool()> isConverted;
    std::function<bool()> isEnabled;
    // Makes this account's sites live, asked for by the user.
    std::function<AccountActivation::Outcome()> activate;

    std::function<HelperStatus()> helperStatus;
    std::function<QString()> helperStatusText;
    // Whether to approve every account, from the install flags; nothing keeps the present approval.
    std::function<std::optional<bool>(const QSet<QString>& flags, bool helperInstalled)> everyAccountChoice;
    // One administrator password dialog showing `prompt`.
    std::function<void(std::optional<bool> everyAccount, const QString& prompt)> installHelper;
    std::function<void(bool everyAccount)> removeHelper;

    std::function<std::optional<QString>()> homebrewOwner;
    std::function<QString()> userName;
    std::function<DatabaseAccountsReport()> syncDatabaseAccounts;
    // The prefix of the databases of an account's database user.
    std::function<QString(const QString& account)> databasePrefix;

    static AccountServices live();
};

namespace Commands {

int activate(const Invocation& invocation, const AccountServices& accounts);
int privileges(const Invocation& invocation, const AccountServices& accounts);
int databaseAccounts(const Invocation& invocation, const AccountServices& accounts);

} // namespace Commands
