#include "VintoraCore/Mail/MailpitManager.h"

#include "VintoraCore/Mail/MailpitConfig.h"
#include "VintoraCore/Records/VintoraFolders.h"
#include "VintoraCore/Support/AtomicFile.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Support/CommandFailed.h"
#include "VintoraCore/Support/Quoting.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int requestTimeoutMs = 2000;
constexpr int messagesPerList = 100;

const QString siteTagPrefix = QString::fromLatin1(MailpitConfig::siteTagPrefix);
const QString agentLabel = QString::fromLatin1(MailpitConfig::agentLabel);

struct Answer {
    int status = 0;
    QByteArray body;
};

// A private network manager and event loop per request, so that any thread may ask, the command line's workers
// included, and no answer can arrive after its asker has gone.
std::optional<Answer> send(const QUrl& url, const QByteArray& verb, const QByteArray& body = {})
{
    QNetworkAccessManager network;
    // Mailpit is on the loopback address: a proxy from the environment could only get in the way.
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setTransferTimeout(requestTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));

    std::unique_ptr<QNetworkReply> reply(body.isEmpty() ? network.sendCustomRequest(request, verb)
                                                        : network.sendCustomRequest(request, verb, body));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer time-out restarts with every byte; this bounds the whole request. A timer of this call's own,
    // started and stopped on its thread, where a single shot's would outlive a quick answer on a pooled thread.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    deadline.start(requestTimeoutMs);
    if (!reply->isFinished())
        loop.exec();

    if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied)
        return std::nullopt;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    return Answer{status.toInt(), reply->readAll()};
}

std::optional<QJsonDocument> jsonOf(const std::optional<QByteArray>& body)
{
    if (!body)
        return std::nullopt;
    QJsonParseError failure;
    const auto document = QJsonDocument::fromJson(*body, &failure);
    if (failure.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

// The "messages" of a listing, when every one is an object.
std::optional<QList<QJsonObject>> messageObjects(const std::optional<QJsonDocument>& document)
{
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonValue list = document->object().value(QStringLiteral("messages"));
    if (!list.isArray())
        return std::nullopt;
    QList<QJsonObject> messages;
    for (const QJsonValue& item : list.toArray()) {
        if (!item.isObject())
            return std::nullopt;
        messages << item.toObject();
    }
    return messages;
}

QString stringMember(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

// RFC 3339, with or without fractional seconds; anything else is the start of 1970.
QDateTime internetDate(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral(R"(\A\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})\z)"),
        QRegularExpression::CaseInsensitiveOption);
    if (form.match(text).hasMatch()) {
        const QDateTime parsed = QDateTime::fromString(text.toUpper(), Qt::ISODateWithMs);
        if (parsed.isValid())
            return parsed;
    }
    return QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
}

} // namespace

MailpitError::MailpitError(Kind kind, QString message, Written written)
    : Error(std::move(message), written)
    , m_kind(kind)
{
}

MailpitError MailpitError::portInUse(int port)
{
    return {Kind::portInUse,
            QStringLiteral("Port %1 is already in use by another program (another Mailpit or MailHog?). Stop it, "
                           "then start the mail catcher again.")
                .arg(port),
            Written::nothing};
}

MailpitError MailpitError::launchctl(const QString& detail)
{
    return {Kind::launchctl, QStringLiteral("launchctl could not load Mailpit: ") + detail, Written::unknown};
}

MailpitError MailpitError::brewMissing()
{
    return {Kind::brewMissing, QStringLiteral("Homebrew is not installed."), Written::nothing};
}

MailpitError MailpitError::notInstalled()
{
    return {Kind::notInstalled, QStringLiteral("Mailpit is not installed. Run `vnta mail install`."), Written::nothing};
}

MailpitManager::MailpitManager(Setting setting)
    : m_setting(std::move(setting))
    , m_agents(*m_setting.runner, m_setting.agentsDir, m_setting.agentDomain)
{
}

MailpitManager& MailpitManager::shared()
{
    static MailpitManager manager(Setting{
        .root = vintoraConfigFile(QStringLiteral("mailpit")),
        .agentsDir = QDir::homePath() + QStringLiteral("/Library/LaunchAgents"),
        .agentDomain = QStringLiteral("gui/%1").arg(::getuid()),
        .runner = &ShellRunner::shared(),
        .prefix = [] { return BrewManager::shared().prefix(); },
        .httpGet = defaultHTTPGet,
        .httpDelete = defaultHTTPDelete,
        .httpPut = defaultHTTPPut,
        .portInUse = defaultPortInUse,
        .fileIsExecutable =
            [](const QString& path) {
                const QFileInfo file(path);
                return file.isFile() && file.isExecutable();
            },
    });
    return manager;
}

QString MailpitManager::mailpitProgram(const QString& prefix) const
{
    return prefix + QStringLiteral("/bin/mailpit");
}

QString MailpitManager::logPath() const
{
    return m_setting.root + QStringLiteral("/mailpit.log");
}

bool MailpitManager::isBinaryInstalled() const
{
    const auto prefix = m_setting.prefix();
    return prefix && m_setting.fileIsExecutable(mailpitProgram(*prefix));
}

bool MailpitManager::isAgentInstalled() const
{
    return QFileInfo::exists(agentPlistPath());
}

QString MailpitManager::wrapperPath() const
{
    return QFileInfo(m_setting.root).path() + QStringLiteral("/bin/mailpit-sendmail.sh");
}

QString MailpitManager::agentPlistPath() const
{
    return m_agents.plistPath(agentLabel);
}

void MailpitManager::secureDirectory(const QString& path)
{
    if (!QDir().mkpath(path))
        throw Error(QStringLiteral("Could not create the folder %1").arg(path), Error::Written::nothing);
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw Error(QStringLiteral("Could not make the folder %1 private").arg(path), Error::Written::nothing);
}

QString MailpitManager::installWrapper() const
{
    const auto prefix = m_setting.prefix();
    if (!prefix)
        throw MailpitError::brewMissing();
    const QByteArray script = MailpitConfig::sendmailWrapperScript(mailpitProgram(*prefix)).toUtf8();
    const QString path = wrapperPath();

    QFile current(path);
    if (!(current.open(QIODevice::ReadOnly) && current.readAll() == script)) {
        secureDirectory(QFileInfo(path).path());
        writeAtomically(path, script, 0755);
    }
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                         | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                         | QFileDevice::ExeOther))
        throw Error(QStringLiteral("Could not make %1 executable").arg(path));
    return path;
}

void MailpitManager::install() const
{
    const auto prefix = m_setting.prefix();
    if (!prefix)
        throw MailpitError::brewMissing();
    m_setting.runner->run(QStringLiteral("HOMEBREW_NO_AUTO_UPDATE=1 HOMEBREW_NO_ENV_HINTS=1 ")
                          + shellQuoted(*prefix + QStringLiteral("/bin/brew")) + QStringLiteral(" install mailpit"));
}

std::optional<qint64> MailpitManager::agentPID() const
{
    return m_agents.pid(agentLabel);
}

void MailpitManager::start() const
{
    const auto prefix = m_setting.prefix();
    if (!prefix || !m_setting.fileIsExecutable(mailpitProgram(*prefix)))
        throw MailpitError::notInstalled();
    const QByteArray plist =
        MailpitConfig::launchAgentPlist(mailpitProgram(*prefix), m_setting.root, logPath()).toUtf8();

    // A running agent holds the ports itself, so only a fresh load must find them free. launchd keeps an agent
    // loaded after Mailpit ended cleanly, and does not start it again: that one is loaded afresh like any other.
    bool reload = false;
    if (isAgentInstalled() && agentPID()) {
        QFile current(agentPlistPath());
        if (current.open(QIODevice::ReadOnly) && current.readAll() == plist)
            return;
        reload = true;
    }
    if (!reload) {
        for (const int port : {MailpitConfig::smtpPort, MailpitConfig::webPort})
            if (m_setting.portInUse(port))
                throw MailpitError::portInUse(port);
    }

    secureDirectory(m_setting.root);
    m_agents.install(agentLabel, plist);
    m_agents.bootout(agentLabel);
    try {
        m_agents.bootstrap(agentLabel);
    } catch (const CommandFailed& failure) {
        throw MailpitError::launchctl(failure.message());
    }
}

void MailpitManager::stop() const
{
    ignoringFailure("a property list left behind only loads Mailpit again at the next login",
                    [this] { m_agents.remove(agentLabel); });
}

QUrl MailpitManager::apiURL(const QString& path, const QList<std::pair<QString, QString>>& query)
{
    QUrl url = MailpitConfig::webURL();
    url.setPath(path);
    if (!query.isEmpty()) {
        QUrlQuery items;
        for (const auto& [key, value] : query)
            items.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
        url.setQuery(items.query(QUrl::FullyEncoded), QUrl::StrictMode);
    }
    return url;
}

QString MailpitManager::siteQuery(const QString& site)
{
    return QStringLiteral("tag:\"") + MailpitConfig::siteTag(site) + u'"';
}

std::optional<QList<QJsonObject>> MailpitManager::taggedMessages(const QString& site, int start) const
{
    return messageObjects(jsonOf(m_setting.httpGet(
        apiURL(QStringLiteral("/api/v1/search"), {{QStringLiteral("query"), siteQuery(site)},
                                                  {QStringLiteral("start"), QString::number(start)},
                                                  {QStringLiteral("limit"), QString::number(messagesPerList)}}))));
}

std::optional<bool> MailpitManager::headerNamesSite(const QString& id, const QString& site) const
{
    // Mailpit's IDs are letters and digits; anything else could change the path of the request.
    static const QRegularExpression plainID(QStringLiteral("\\A[A-Za-z0-9_-]+\\z"));
    if (!plainID.match(id).hasMatch())
        return false;
    const auto document = jsonOf(m_setting.httpGet(apiURL(QStringLiteral("/api/v1/message/%1/headers").arg(id))));
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonObject headers = document->object();
    for (auto header = headers.begin(); header != headers.end(); ++header) {
        if (header.key().compare(QLatin1String(MailpitConfig::siteHeader), Qt::CaseInsensitive) != 0)
            continue;
        const QJsonArray values = header.value().toArray();
        if (std::any_of(values.begin(), values.end(), [&](const QJsonValue& value) {
                return value.toString().trimmed().compare(site, Qt::CaseInsensitive) == 0;
            }))
            return true;
    }
    return false;
}

std::optional<QList<QJsonObject>> MailpitManager::ownMessages(const QString& site, std::optional<qsizetype> limit) const
{
    const bool sharedTag = !MailpitConfig::tagNamesWholeSite(site);
    QList<QJsonObject> own;
    QSet<QString> seen;
    for (int start = 0;; start += messagesPerList) {
        const auto page = taggedMessages(site, start);
        if (!page)
            return std::nullopt;
        for (const QJsonObject& message : *page) {
            const QString id = stringMember(message, QStringLiteral("ID"));
            // New mail moves the older down a page while we read: the same message can come twice.
            if (id.isEmpty() || seen.contains(id))
                continue;
            seen.insert(id);
            // A message that cannot be told apart is no reason to report the rest as all there is.
            const auto named = sharedTag ? headerNamesSite(id, site) : std::optional(true);
            if (!named)
                return std::nullopt;
            if (*named)
                own << message;
            if (limit && own.size() >= *limit)
                return own;
        }
        if (page->size() < messagesPerList)
            return own;
    }
}

bool MailpitManager::isRunning() const
{
    // Not /api/v1/info: that one may wait for Mailpit's look-up of its latest release on the internet.
    return m_setting.httpGet(apiURL(QStringLiteral("/livez"))).has_value();
}

std::optional<int> MailpitManager::unreadCount() const
{
    const auto document =
        jsonOf(m_setting.httpGet(apiURL(QStringLiteral("/api/v1/messages"), {{QStringLiteral("limit"), "1"}})));
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonValue unread = document->object().value(QStringLiteral("unread"));
    if (!unread.isDouble())
        return std::nullopt;
    return static_cast<int>(unread.toDouble());
}

QList<MailSummary> MailpitManager::messages(const std::optional<QString>& site) const
{
    std::optional<QList<QJsonObject>> found;
    const bool cutTag = site && !MailpitConfig::tagNamesWholeSite(*site);
    if (cutTag) {
        found = ownMessages(*site, messagesPerList);
    } else {
        const QString limit = QString::number(messagesPerList);
        const QUrl url = site ? apiURL(QStringLiteral("/api/v1/search"),
                                       {{QStringLiteral("query"), siteQuery(*site)}, {QStringLiteral("limit"), limit}})
                              : apiURL(QStringLiteral("/api/v1/messages"), {{QStringLiteral("limit"), limit}});
        found = messageObjects(jsonOf(m_setting.httpGet(url)));
    }

    QList<MailSummary> summaries;
    for (const QJsonObject& object : found.value_or(QList<QJsonObject>())) {
        if (auto message = summary(object)) {
            if (cutTag)
                message->site = site;
            summaries << std::move(*message);
        }
    }
    return summaries;
}

std::optional<MailSummary> MailpitManager::summary(const QJsonObject& message)
{
    const QJsonValue id = message.value(QStringLiteral("ID"));
    if (!id.isString())
        return std::nullopt;

    const QJsonObject sender = message.value(QStringLiteral("From")).toObject();
    const QString name = stringMember(sender, QStringLiteral("Name"));
    const QString address = stringMember(sender, QStringLiteral("Address"));

    std::optional<QString> site;
    for (const QJsonValue& tag : message.value(QStringLiteral("Tags")).toArray()) {
        if (tag.isString() && tag.toString().startsWith(siteTagPrefix)) {
            site = tag.toString().mid(siteTagPrefix.size());
            break;
        }
    }

    const QJsonValue read = message.value(QStringLiteral("Read"));
    return MailSummary{
        .id = id.toString(),
        .subject = stringMember(message, QStringLiteral("Subject")),
        .from = name.isEmpty() ? address : name + QStringLiteral(" <") + address + u'>',
        .created = internetDate(stringMember(message, QStringLiteral("Created"))),
        .site = site,
        .read = read.isBool() && read.toBool(),
    };
}

std::optional<QStringList> MailpitManager::sitesWithMail() const
{
    const auto document = jsonOf(m_setting.httpGet(apiURL(QStringLiteral("/api/v1/tags"))));
    if (!document || !document->isArray())
        return std::nullopt;
    QStringList sites;
    for (const QJsonValue& tag : document->array()) {
        if (!tag.isString())
            return std::nullopt;
        if (tag.toString().startsWith(siteTagPrefix) && tag.toString().size() > siteTagPrefix.size())
            sites << tag.toString().mid(siteTagPrefix.size());
    }
    return sites;
}

QStringList MailpitManager::removedSitesWithMail(const QSet<QString>& existing) const
{
    QSet<QString> kept;
    for (const QString& site : existing)
        kept.insert(MailpitConfig::siteTag(site).toLower());
    QStringList removed;
    for (const QString& site : sitesWithMail().value_or(QStringList()))
        if (!kept.contains(MailpitConfig::siteTag(site).toLower()))
            removed << site;
    std::sort(removed.begin(), removed.end());
    return removed;
}

bool MailpitManager::deleteMessages(const QString& site) const
{
    if (MailpitConfig::tagNamesWholeSite(site))
        return m_setting.httpDelete(
            apiURL(QStringLiteral("/api/v1/search"), {{QStringLiteral("query"), siteQuery(site)}}), {});

    const auto own = ownMessages(site, std::nullopt);
    if (!own)
        return false;
    QJsonArray ids;
    for (const QJsonObject& message : *own)
        ids.append(message.value(QStringLiteral("ID")));
    // Mailpit deletes every message for an empty list.
    if (ids.isEmpty())
        return true;
    return m_setting.httpDelete(
        apiURL(QStringLiteral("/api/v1/messages")),
        QJsonDocument(QJsonObject{{QStringLiteral("IDs"), ids}}).toJson(QJsonDocument::Compact));
}

QStringList MailpitManager::deleteMessages(const QStringList& sites) const
{
    QStringList deleted;
    for (const QString& site : sites)
        if (deleteMessages(site))
            deleted << site;
    return deleted;
}

bool MailpitManager::moveMessages(const QString& from, const QString& to) const
{
    // A site renamed twice while Mailpit was away has its mail under its first name until the first rename is made.
    if (makeKeptMoves() && retag(from, to))
        return true;
    // Mail is kept only in Mailpit's database: without one there is none to move.
    if (!QFileInfo::exists(m_setting.root + QStringLiteral("/mailpit.db")))
        return true;
    // Renames that cannot be read are not written over: the clean-up then deletes nothing.
    auto renames = keptRenames();
    if (!renames)
        return false;
    renames->append({from, to});
    ignoringFailure("the caught mail stays under the site's old name", [&] { keepRenames(*renames); });
    return false;
}

bool MailpitManager::makeKeptMoves() const
{
    const auto renames = keptRenames();
    if (!renames)
        return false;
    if (renames->isEmpty())
        return true;
    // A rename that Mailpit does not take stops the ones after it, which may name the mail it would have moved.
    qsizetype made = 0;
    while (made < renames->size() && retag(renames->at(made).from, renames->at(made).to))
        ++made;
    if (made == 0)
        return false;
    ignoringFailure("a rename made again moves nothing", [&] { keepRenames(renames->mid(made)); });
    return made == renames->size();
}

QString MailpitManager::keptRenamesPath() const
{
    return m_setting.root + QStringLiteral("/renames.json");
}

std::optional<QList<MailpitManager::Rename>> MailpitManager::keptRenames() const
{
    QFile file(keptRenamesPath());
    if (!file.exists())
        return QList<Rename>();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isArray())
        return std::nullopt;
    QList<Rename> renames;
    for (const QJsonValue& entry : document.array()) {
        const QJsonValue from = entry.toObject().value(QStringLiteral("from"));
        const QJsonValue to = entry.toObject().value(QStringLiteral("to"));
        if (!from.isString() || !to.isString())
            return std::nullopt;
        renames.append({from.toString(), to.toString()});
    }
    return renames;
}

void MailpitManager::keepRenames(const QList<Rename>& renames) const
{
    if (renames.isEmpty()) {
        QFile::remove(keptRenamesPath());
        return;
    }
    QJsonArray entries;
    for (const Rename& rename : renames)
        entries.append(QJsonObject{{QStringLiteral("from"), rename.from}, {QStringLiteral("to"), rename.to}});
    writeAtomically(keptRenamesPath(), QJsonDocument(entries).toJson());
}

bool MailpitManager::retag(const QString& from, const QString& to) const
{
    const QString oldTag = MailpitConfig::siteTag(from);
    const QString newTag = MailpitConfig::siteTag(to);
    if (oldTag.compare(newTag, Qt::CaseInsensitive) == 0)
        return true;
    const auto own = ownMessages(from, std::nullopt);
    if (!own)
        return false;
    // Mailpit sets the same tags on every message of a request, and drops those it is not given: one request for
    // each set of tags that the messages end up with.
    QMap<QStringList, QJsonArray> idsByTags;
    for (const QJsonObject& message : *own) {
        QStringList tags{newTag};
        for (const QJsonValue& tag : message.value(QStringLiteral("Tags")).toArray()) {
            const QString name = tag.toString();
            if (tag.isString() && name.compare(oldTag, Qt::CaseInsensitive) != 0
                && name.compare(newTag, Qt::CaseInsensitive) != 0)
                tags << name;
        }
        idsByTags[tags].append(message.value(QStringLiteral("ID")));
    }
    bool moved = true;
    for (auto group = idsByTags.cbegin(); group != idsByTags.cend(); ++group) {
        const QJsonObject body{{QStringLiteral("IDs"), group.value()},
                               {QStringLiteral("Tags"), QJsonArray::fromStringList(group.key())}};
        moved = m_setting.httpPut(apiURL(QStringLiteral("/api/v1/tags")),
                                  QJsonDocument(body).toJson(QJsonDocument::Compact))
                && moved;
    }
    return moved;
}

QStringList MailpitManager::deleteMailFromRemovedSites(const QSet<QString>& existing) const
{
    if (existing.isEmpty() || !agentPID())
        return {};
    makeKeptMoves();
    const auto renames = keptRenames();
    if (!renames)
        return {};
    QSet<QString> kept = existing;
    for (const Rename& rename : *renames)
        kept.insert(rename.from);
    const QStringList removed = removedSitesWithMail(kept);
    return removed.isEmpty() ? QStringList() : deleteMessages(removed);
}

std::optional<QByteArray> MailpitManager::defaultHTTPGet(const QUrl& url)
{
    auto answer = send(url, "GET");
    if (!answer || answer->status != 200)
        return std::nullopt;
    return std::move(answer->body);
}

bool MailpitManager::defaultHTTPDelete(const QUrl& url, const QByteArray& body)
{
    const auto answer = send(url, "DELETE", body);
    return answer && answer->status == 200;
}

bool MailpitManager::defaultHTTPPut(const QUrl& url, const QByteArray& body)
{
    const auto answer = send(url, "PUT", body);
    return answer && answer->status == 200;
}

bool MailpitManager::defaultPortInUse(int port)
{
    return isListening(QStringLiteral("127.0.0.1"), port, 1.0);
}

bool isListening(const QString& host, int port, double timeoutSeconds)
{
    if (port < 0 || port > 65535)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr) != 1)
        return false;

    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0)
        return false;
    bool listening = false;
    const int flags = ::fcntl(socket, F_GETFL, 0);
    if (flags >= 0 && ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) >= 0) {
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            listening = true;
        } else if (errno == EINPROGRESS) {
            pollfd waiting{.fd = socket, .events = POLLOUT, .revents = 0};
            if (::poll(&waiting, 1, static_cast<int>(timeoutSeconds * 1000)) > 0) {
                int pending = 0;
                socklen_t length = sizeof pending;
                listening = ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 && pending == 0;
            }
        }
    }
    ::close(socket);
    return listening;
}

std::optional<qint64> parseListenerPID(const QString& lsofOutput)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\r\\v\\f\\x{85}\\x{2028}\\x{2029}]"));
    for (const QString& line : lsofOutput.split(lineBreaks, Qt::SkipEmptyParts)) {
        if (!line.startsWith(u'p'))
            continue;
        const QString digits = line.mid(1);
        static const QRegularExpression decimal(QStringLiteral("\\A[0-9]+\\z"));
        if (!decimal.match(digits).hasMatch())
            continue;
        bool ok = false;
        const qint64 pid = digits.toLongLong(&ok);
        if (ok)
            return pid;
    }
    return std::nullopt;
}
