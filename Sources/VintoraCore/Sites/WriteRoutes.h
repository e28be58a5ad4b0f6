#pragma once

#include "VintoraCore/Sites/AccountSites.h"
#include "VintoraCore/Sites/RootAccess.h"
#include "VintoraCore/Support/Clock.h"
#include "VintoraCore/Support/ConfigText.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

// Saved, but another account's sites are live: a notice handed to the save's `syncWarning`, never thrown.
class SavedNotLive : public Error {
public:
    explicit SavedNotLive(const QString& activeAccount);
    const QString& activeAccount() const noexcept { return m_activeAccount; }

private:
    QString m_activeAccount;
};

// Installs a rendered site list, the vhosts file and /etc/hosts, by one of three routes: the account's own list in
// several-accounts mode, made live by the root helper's activate job; the route without password, when the helper
// is ready and the user may write the vhosts file; or one script behind the administrator prompt. Every route that
// installs the list announces it, for the automatic backup.
class WriteRoutes {
public:
    struct Setting {
        RootAccess* root = nullptr;
        AccountSites* accounts = nullptr;
        QString hostsPath = QStringLiteral("/etc/hosts");
        QString newsyslogConfPath = QStringLiteral("/etc/newsyslog.d/vintora.conf");
        // The running account's login name.
        QString userName;
        // The configured restart command, read at each write.
        std::function<QString()> restartCommand;
        QString temporaryFolder;
        // What the account last made live in several-accounts mode (`AccountSites::activateStaged`); none in tests.
        QString liveRecord;
        Clock* clock = &Clock::system();
        // A route installed the list.
        std::function<void()> installed;
        // Whether the running account may write a file or folder.
        std::function<bool(const QString& path)> isWritable = userMayWrite;
    };

    // One rendered list, with the files as they were read.
    struct Rendered {
        QString vhostsPath;
        ConfigText oldHosts;
        ConfigText oldVhosts;
        QString newHosts;
        QString newVhosts;
        QString newsyslogText;
        // Only how the sites are served changed: a root-owned file that already holds its new text stays as it is.
        bool sameSites = false;
    };

    explicit WriteRoutes(Setting setting);

    // Installs `rendered` and, with `restart`, restarts Apache. Returns a notice when the list was saved but is not
    // live; throws what stopped it. Nothing is written before the texts are known to fit their files' encodings.
    std::exception_ptr write(const Rendered& rendered, bool restart);

    static bool userMayWrite(const QString& path);

private:
    std::exception_ptr writeOwnList(const QString& listPath, const QByteArray& vhosts, const QByteArray& hosts);
    // The helper's activate job; Apache's refusal of the list is told as a failed restart, as the other routes tell
    // it, so that what Apache said reaches the diagnosis.
    void activate(const QString& vhostsFile, const QString& hostsFile);
    bool saveWithoutPassword(const Rendered& rendered, const QByteArray& hosts, const QByteArray& vhosts);
    void saveWithPassword(const Rendered& rendered, const QByteArray& hosts, const QByteArray& vhosts, bool restart);
    void restartAfterHelper();

    Setting m_setting;
};
