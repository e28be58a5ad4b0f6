/*
 * Runs the conversion, the activation and the database sync in that fixed order and gathers their
 * texts into one list for the user.
 */
#include "VintoraCore/Accounts/AccountStartup.h"

#include "VintoraCore/Accounts/AccountConversion.h"
#include "VintoraCore/Databases/MariaDBAccounts.h"
#include "VintoraCore/Support/Shell.h"

namespace AccountStartup {

std::optional<QString> liveBootstrap()
{
    return AccountConversion::shared().bootstrapIfNeeded();
}

QStringList liveDatabaseAccounts()
{
    return MariaDBAccounts::syncThisMac(ShellRunner::shared()).skipped;
}

QStringList run(const Steps& steps)
{
    QStringList messages;
    if (const std::optional<QString> message = steps.bootstrap())
        messages.append(*message);
    // `activate` has no default and calling an empty std::function throws, so the caller must set
    // it. Outcomes other than failed add no message.
    if (const AccountActivation::Outcome outcome = steps.activate();
        outcome.kind == AccountActivation::Outcome::Kind::failed)
        messages.append(QStringLiteral("Your sites could not go live: ") + outcome.reason);
    messages += steps.databaseAccounts();
    return messages;
}

} // namespace AccountStartup
