#pragma once

#include "VintoraCore/Support/CommandRunning.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/LaunchAgents.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// Why the mail catcher could not be installed or started.
class MailpitError : public Error {
public:
    enum class Kind { portInUse, launchctl, brewMissing, notInstalled };

    static MailpitError portInUse(int port);
    static MailpitError launchctl(const QString& detail);
    static MailpitError brewMissing();
    static MailpitError notInstalled();

    Kind kind() const { return m_kind; }

private:
    MailpitError(Kind kind, QString message, Written written);

    Kind m_kind;
};

// One caught message, as the inbox lists it.
struct MailSummary {
    QString id;
    QString subject;
    // "Name <address>", or the bare address when the sender gave no name.
    QString from;
    QDateTime created;
    // The sending site, from the first "site-" tag; for a long name, whose tag Mailpit cuts short, the site asked
    // for.
    std::optional<QString> site;
    bool read = false;

    bool operator==(const MailSummary&) const = default;
};

// Everything Vintora does with Mailpit while it runs: installing it with Homebrew, the sendmail wrapper that PHP
// pipes into, the per-user agent org.vintora.mailpit that runs it, and Mailpit's HTTP API on 127.0.0.1:8025 for
// counting, listing, retagging and deleting mail per site. A site's mail is the mail under its tag; where Mailpit cut
// the tag short, so that sites whose names begin alike share it, the site's name in the wrapper's header tells them
// apart.
//
//   <root>/mailpit.db (Mailpit's), <root>/mailpit.log, <root>/renames.json (the renames that Mailpit has still to
//   take); <root>/../bin/mailpit-sendmail.sh; <agentsDir>/org.vintora.mailpit.plist
//
// Holds no mutable state but the file of kept renames, which each change replaces whole: any thread, any number of
// calls at once. The API never throws: a Mailpit that does not answer within 2 seconds, answers with another status
// than 200 or with malformed JSON is "no answer".
class MailpitManager {
public:
    using HttpGet = std::function<std::optional<QByteArray>(const QUrl& url)>;
    // The body is JSON, or empty for none.
    using HttpDelete = std::function<bool(const QUrl& url, const QByteArray& body)>;
    // The body is JSON.
    using HttpPut = std::function<bool(const QUrl& url, const QByteArray& body)>;

    struct Setting {
        // ~/.config/vintora/mailpit: Mailpit's data folder.
        QString root;
        // ~/Library/LaunchAgents, and launchd's domain for it ("gui/<uid>").
        QString agentsDir;
        QString agentDomain;
        // Must outlive the manager.
        CommandRunning* runner = nullptr;
        // Homebrew's prefix, asked anew at every use; nothing without Homebrew.
        std::function<std::optional<QString>()> prefix;
        HttpGet httpGet;
        HttpDelete httpDelete;
        HttpPut httpPut;
        // Whether something listens on the loopback port.
        std::function<bool(int port)> portInUse;
        std::function<bool(const QString& path)> fileIsExecutable;
    };

    explicit MailpitManager(Setting setting);

    // This user's manager, over ~/.config/vintora/mailpit and the live network.
    static MailpitManager& shared();

    // The Homebrew prefix is known and its bin/mailpit is executable.
    bool isBinaryInstalled() const;
    bool isAgentInstalled() const;
    QString wrapperPath() const;
    QString agentPlistPath() const;

    // Writes the sendmail wrapper unless it holds the right text already, makes it executable either way, and
    // returns its path. Mailpit itself need not be installed. Throws `MailpitError::brewMissing` without Homebrew,
    // and `Error` when the file cannot be written.
    QString installWrapper() const;
    // Installs Mailpit with Homebrew. Throws `MailpitError::brewMissing`, or the failure of `brew`.
    void install() const;

    // The process that the agent runs now; nothing when it is not loaded or not running.
    std::optional<qint64> agentPID() const;

    // Loads the agent with the current property list. An agent loaded with this very list is left alone; one
    // loaded with another is reloaded. Otherwise both ports must be free first, so that a start never reports
    // success while another program answers in Mailpit's place. Throws `MailpitError` (`notInstalled`,
    // `portInUse` before anything is written, `launchctl` with the property list left in place) or `Error` for
    // the file system.
    void start() const;
    // Unloads the agent and deletes its property list. Neither being there already is fine; never throws.
    void stop() const;

    // Whatever answers on Mailpit's port answers its liveness request.
    bool isRunning() const;
    std::optional<int> unreadCount() const;
    // The newest hundred messages of `site`, or of every site without one; empty when Mailpit does not answer.
    QList<MailSummary> messages(const std::optional<QString>& site = std::nullopt) const;
    // The sites that have caught mail, in Mailpit's order; nothing when Mailpit does not answer.
    std::optional<QStringList> sitesWithMail() const;
    // The sites with mail whose tag is no tag of a site in `existing`, letter case aside, sorted.
    QStringList removedSitesWithMail(const QSet<QString>& existing) const;
    // Whether Mailpit deleted the messages of `site`.
    bool deleteMessages(const QString& site) const;
    // The sites whose messages Mailpit deleted, in the given order; one request at a time.
    QStringList deleteMessages(const QStringList& sites) const;
    // Gives the mail of `from` to `to`, as a rename must before the clean-up takes `from` for a removed site: each
    // of its messages has the tag of `from` replaced by that of `to` and keeps its other tags. Whether Mailpit took
    // every change; a site without mail has nothing to move. The wrapper's header keeps the old name, so where the
    // tag of `to` is cut short, the messages are under it but not told apart as its own. A rename that Mailpit does
    // not take, since it is not running or refuses, is kept and made before the next one and before any clean-up.
    bool moveMessages(const QString& from, const QString& to) const;
    // Makes the renames kept while Mailpit did not take them, oldest first; whether none is left.
    bool makeKeptMoves() const;
    // Deletes the mail of the sites with mail that `existing` does not name, and returns them. Only this account's
    // own Mailpit is asked: whatever else answers on the port may be another account's, whose sites this one
    // cannot know. An empty `existing` deletes nothing, since it more likely means "not read yet" than "no site";
    // nor does a rename that Mailpit has still to take lose its site's mail.
    QStringList deleteMailFromRemovedSites(const QSet<QString>& existing) const;

    // One GET, DELETE or PUT to the loopback address: no proxy, 2 seconds at most, from any thread. GET gives the
    // body of a 200 answer; DELETE, with a JSON body unless it is empty, and PUT whether the answer was 200.
    static std::optional<QByteArray> defaultHTTPGet(const QUrl& url);
    static bool defaultHTTPDelete(const QUrl& url, const QByteArray& body = {});
    static bool defaultHTTPPut(const QUrl& url, const QByteArray& body);
    static bool defaultPortInUse(int port);

    // One message object of the API; nothing without a string "ID".
    static std::optional<MailSummary> summary(const QJsonObject& message);

private:
    QString mailpitProgram(const QString& prefix) const;
    QString logPath() const;
    static QUrl apiURL(const QString& path, const QList<std::pair<QString, QString>>& query = {});
    static QString siteQuery(const QString& site);
    // The messages under `site`'s tag from `start` on, newest first; nothing when Mailpit does not answer.
    std::optional<QList<QJsonObject>> taggedMessages(const QString& site, int start) const;
    // The messages under `site`'s tag that are `site`'s, newest first, at most `limit`: all of them where the tag
    // holds the whole name, else those that the wrapper's header gives to `site`. Nothing when Mailpit does not
    // answer any of the requests.
    std::optional<QList<QJsonObject>> ownMessages(const QString& site, std::optional<qsizetype> limit) const;
    // One rename of the site tags, without the kept ones.
    bool retag(const QString& from, const QString& to) const;
    struct Rename {
        QString from;
        QString to;
    };
    // The kept renames, oldest first; nothing when the file cannot be read, which keeps all mail.
    std::optional<QList<Rename>> keptRenames() const;
    void keepRenames(const QList<Rename>& renames) const;
    QString keptRenamesPath() const;
    // Whether the wrapper's header in message `id` names `site`; nothing when Mailpit does not answer.
    std::optional<bool> headerNamesSite(const QString& id, const QString& site) const;
    static void secureDirectory(const QString& path);

    Setting m_setting;
    LaunchAgents m_agents;
};

// Whether a TCP connection to `host` (dotted IPv4) and `port` is accepted within `timeoutSeconds`. A refused
// connection answers at once.
bool isListening(const QString& host, int port, double timeoutSeconds);

// The first "p<pid>" line of `lsof -F p`'s field output.
std::optional<qint64> parseListenerPID(const QString& lsofOutput);
