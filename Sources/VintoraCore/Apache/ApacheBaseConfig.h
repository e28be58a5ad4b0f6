#pragma once

#include "VintoraCore/Apache/ApacheConfigReading.h"
#include "VintoraCore/Support/CommandRunning.h"
#include "VintoraCore/Support/Error.h"

#include <QString>
#include <QStringList>

#include <optional>

// Fits Homebrew's httpd.conf to what the sites need: the modules their virtual hosts use, listeners on 80 and 443,
// the account Apache runs as and the include of the vhosts file. On a Mac where several accounts share Apache, it
// instead wires httpd.conf to root's live folder through the accounts block and switches the old shared list off.
// Edits append fenced blocks or change single lines; the file's own line breaks are kept.
namespace ApacheBaseConfig {

inline const QString apacheBegin = QStringLiteral("# VINTORA APACHE BEGIN");
inline const QString apacheEnd = QStringLiteral("# VINTORA APACHE END");
// In front of the old shared list's include once the accounts block has taken over.
inline const QString severalAccountsPrefix = QStringLiteral("# (Vintora, several accounts) ");
inline const QString liveUserInclude =
    QStringLiteral(R"(IncludeOptional "/Library/Application Support/Vintora/apache/user.conf")");
inline const QString liveVhostsInclude =
    QStringLiteral(R"(IncludeOptional "/Library/Application Support/Vintora/apache/vhosts.conf")");

class BaseConfigError : public Error {
public:
    enum class Kind { configMissing, configUnreadable, configTestFailed, restoreFailed };

    static BaseConfigError configMissing(const QString& path);
    static BaseConfigError configUnreadable(const QString& path);
    static BaseConfigError configTestFailed(const QString& detail);
    static BaseConfigError restoreFailed(const QString& backup, const QString& detail);

    Kind kind() const noexcept { return m_kind; }

private:
    BaseConfigError(Kind kind, QString message, Written written = Written::unknown);

    Kind m_kind;
};

// The file of sites served for every account: "<prefix>/etc/httpd/extra/httpd-vhosts-every-account.conf".
QString everyAccountSitesPath(const QString& prefix);

// `text` fitted; the same text when it is fitted already. In several-accounts mode (asked for, or a file that holds
// the accounts block) the include of `vhostsPath`, the old shared list, is commented out and the accounts block is
// appended once; otherwise User `user`, Group staff and the include of `vhostsPath` are added where missing.
QString applying(const QString& text, const std::optional<QString>& prefix, const QString& user,
                 const QString& vhostsPath, const IncludedFiles& files, bool multiAccount,
                 const std::optional<QString>& everyAccountSites);

// What the effective configuration still lacks: "Listen 80", "Listen 443", "Include <path>", "LoadModule <module>".
QStringList missingItems(const QString& text, const QString& vhostsPath, const std::optional<QString>& prefix,
                         const IncludedFiles& files, bool multiAccount);

// Installs `applying` of "<prefix>/etc/httpd/httpd.conf": backs it up, writes it atomically, tests it with
// `httpd -t`, and puts the old text back when the write or the test fails. Runs as the busy job "Apache config"
// and does not restart Apache. Throws `BaseConfigError`, or the backup's own error.
void ensure(const QString& prefix, const QString& user, const QString& vhostsPath, CommandRunning& runner,
            const IncludedFiles& files, bool multiAccount, const std::optional<QString>& everyAccountSites);

// `text` without the accounts block, and with the old shared list's include switched on again.
QString removingMultiAccount(const QString& text);

} // namespace ApacheBaseConfig
