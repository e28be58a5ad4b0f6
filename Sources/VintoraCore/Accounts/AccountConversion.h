#pragma once

#include "VintoraCore/Apache/ApacheConfigReading.h"
#include "VintoraCore/Support/Clock.h"
#include "VintoraCore/Support/CommandRunning.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

// Turns a Mac into several-accounts mode, once, in the account that owns Homebrew while the root helper is ready
// for it: the owner's own site list is seeded from the old shared list, the shared list's other virtual hosts are
// copied into a file served for every account, httpd.conf gets the accounts block, and the owner's sites go live
// through the root helper. Whatever fails puts back what this attempt changed and comes back as one message for
// the user; nothing is thrown.
class AccountConversion {
public:
    struct Setting {
        // The configured vhosts file: the old shared list.
        std::function<QString()> vhostsPath;
        std::function<std::optional<QString>()> brewPrefix;
        std::function<bool()> rootHelperReady;
        std::function<std::optional<QString>()> homebrewOwner;
        // This account's short name, and its own site list.
        QString me;
        QString ownList;
        // Runs Apache's configuration tests.
        CommandRunning* runner = nullptr;
        ApacheBaseConfig::IncludedFiles files;
        // Makes this account's sites live through the root helper; throws on failure.
        std::function<void()> activate;
        // Restarts Apache, so that it runs on the httpd.conf that was put back; throws on failure.
        std::function<void()> restartApache;
        // Forgets the cached answers about the mode, so that the next question reads httpd.conf again.
        std::function<void()> forgetAnswers;
        Clock* clock = &Clock::system();
    };

    static AccountConversion& shared();
    explicit AccountConversion(Setting setting);

    // Converts this Mac when it is due, or, on a converted Mac, makes sure the every-account file is served. A
    // message for the user, or nothing when there is nothing to say. Blocks while Apache is tested and the root
    // helper works.
    std::optional<QString> bootstrapIfNeeded() const;

    // The text of the every-account file made from the old shared list on `date`; nothing when it would serve no
    // site.
    static std::optional<QString> everyAccountSitesContent(const QString& sharedVhosts, const QString& sharedPath,
                                                           const QDate& date);

private:
    class MadeFiles;

    // The every-account file as a conversion left it.
    struct EveryAccountFile {
        QString path;
        // This call made it; an existing file is never written.
        bool created = false;
    };

    // On a converted Mac with the text `conf` of httpd.conf: makes and includes the every-account file when it is
    // not included yet. A message when that fails.
    std::optional<QString> shareSitesIfNeeded(const QString& prefix, const QString& conf,
                                              const QString& sharedVhostsPath) const;
    // The every-account file: the existing one, or one made now from the old shared list; nothing when that list
    // has no virtual host outside its managed block. Throws `Error`.
    std::optional<EveryAccountFile> shareSites(const QString& prefix, const QString& sharedVhostsPath) const;

    // Converts, `oldList` being the old shared list.
    std::optional<QString> convert(const QString& prefix, const QString& conf, const QString& oldList) const;
    // Takes the accounts block out of httpd.conf again and restarts Apache on it; why that failed, or nothing.
    std::optional<QString> putBack(const QString& prefix, MadeFiles& made) const;

    Setting m_setting;
};
