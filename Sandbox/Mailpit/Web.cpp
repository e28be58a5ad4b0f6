#include "Servers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

struct Response {
    int status = 200;
    QByteArray type = "application/json";
    QByteArray body;
};

const char* reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    default:
        return "Internal Server Error";
    }
}

Response json(const QJsonDocument& document)
{
    return {200, "application/json", document.toJson(QJsonDocument::Compact)};
}

Response text(int status, const QByteArray& body)
{
    return {status, "text/plain; charset=utf-8", body + '\n'};
}

QString html(const QString& text)
{
    return text.toHtmlEscaped();
}

QJsonObject listing(const Mailbox& mailbox, const QList<const Message*>& found, const QUrlQuery& query)
{
    const int start = qMax(0, query.queryItemValue("start").toInt());
    const int limit = query.hasQueryItem("limit") ? qMax(0, query.queryItemValue("limit").toInt()) : 50;
    QJsonArray messages;
    for (qsizetype index = start; index < found.size() && messages.size() < limit; ++index)
        messages.append(summaryJson(*found[index]));
    QJsonArray tags;
    for (const QString& tag : mailbox.tags())
        tags.append(tag);
    return {{"total", mailbox.messages().size()},
            {"unread", mailbox.unread()},
            {"count", messages.size()},
            {"messages_count", found.size()},
            {"start", start},
            {"tags", tags},
            {"messages", messages}};
}

Response page(const QString& title, const QString& content)
{
    return {200, "text/html; charset=utf-8",
            QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                           "<body>\n<h1>%1</h1>\n%2</body></html>\n")
                .arg(html(title), content)
                .toUtf8()};
}

Response inbox(const Mailbox& mailbox, const QString& query)
{
    const QList<const Message*> found = query.isEmpty() ? mailbox.search(QString()) : mailbox.search(query);
    QString rows;
    for (const Message* message : found) {
        const QString from = message->from.name.isEmpty() ? message->from.address
                                                          : message->from.name + " <" + message->from.address + ">";
        rows += QStringLiteral("<tr class=\"%1\"><td>%2</td><td><a href=\"/view/%3\">%4</a></td><td>%5</td><td>%6</td>"
                               "</tr>\n")
                    .arg(message->read ? "read" : "unread", html(from), message->id, html(message->subject),
                         html(message->tags.join(", ")), message->created.toString(Qt::ISODate));
    }
    const QString form = QStringLiteral("<form action=\"/search\"><input name=\"q\" value=\"%1\"> "
                                        "<button>Search</button></form>\n")
                             .arg(html(query));
    return page(QStringLiteral("Inbox"),
                form
                    + QStringLiteral("<p>%1 messages, %2 unread</p>\n<table>\n<tr><th>From</th><th>Subject</th>"
                                     "<th>Tags</th><th>Received</th></tr>\n%3</table>\n")
                          .arg(found.size())
                          .arg(mailbox.unread())
                          .arg(rows));
}

Response view(Mailbox& mailbox, const QString& id)
{
    mailbox.markRead(id);
    const Message* message = mailbox.find(id);
    if (!message)
        return text(404, "message not found");
    return page(
        message->subject.isEmpty() ? QStringLiteral("(no subject)") : message->subject,
        QStringLiteral("<p><a href=\"/\">Inbox</a></p>\n<pre>%1</pre>\n").arg(html(QString::fromUtf8(message->raw))));
}

Response info(const Mailbox& mailbox, const QString& database, const QString& latestVersion)
{
    QJsonObject tags;
    for (const QString& tag : mailbox.tags())
        tags.insert(tag, mailbox.search(QStringLiteral("tag:\"%1\"").arg(tag)).size());
    return json(QJsonDocument(QJsonObject{{"Version", "v1-vintora-sandbox"},
                                          {"LatestVersion", latestVersion},
                                          {"Database", database},
                                          {"Messages", mailbox.messages().size()},
                                          {"Unread", mailbox.unread()},
                                          {"Tags", tags}}));
}

// The IDs of a DELETE of /api/v1/messages; none for a body that is not {"IDs": [...]}, which Mailpit takes as
// "every message".
QStringList idsOf(const QByteArray& body)
{
    QStringList ids;
    for (const QJsonValue& id : QJsonDocument::fromJson(body).object().value("IDs").toArray())
        ids << id.toString();
    return ids;
}

// A PUT of /api/v1/tags: {"IDs": [...], "Tags": [...]}, either left out for none. Mailpit answers a body that does
// not decode into that with 400 and the decoder's error, which the stand-in does not copy.
Response setTags(Mailbox& mailbox, const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const auto strings = [&](const char* key) -> std::optional<QStringList> {
        const QJsonValue value = document.object().value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return QStringList();
        QStringList items;
        for (const QJsonValue& item : value.toArray()) {
            if (!item.isString())
                return std::nullopt;
            items << item.toString();
        }
        return value.isArray() ? std::optional(items) : std::nullopt;
    };
    const auto ids = strings("IDs");
    const auto tags = strings("Tags");
    if (!document.isObject() || !ids || !tags)
        return text(400, "the request body is not {\"IDs\": [...], \"Tags\": [...]}");
    if (!mailbox.setTags(*ids, *tags))
        return text(500, "the tags could not be stored");
    return {200, "text/plain", "ok"};
}

Response route(Mailbox& mailbox, const QByteArray& method, const QUrl& url, const QByteArray& body)
{
    const QString path = url.path();
    const QUrlQuery query(url);
    const bool get = method == "GET";
    const QString search = query.queryItemValue("query", QUrl::FullyDecoded);

    if (path == u"/livez")
        return get || method == "HEAD" ? Response{200, "text/plain; charset=utf-8", {}}
                                       : text(405, "method not allowed");
    if (path == u"/api/v1/messages") {
        if (method == "DELETE")
            return mailbox.removeMessages(idsOf(body)) ? text(200, "ok")
                                                       : text(500, "the deletion could not be stored");
        if (!get)
            return text(405, "method not allowed");
        return json(QJsonDocument(listing(mailbox, mailbox.search(QString()), query)));
    }
    if (path == u"/api/v1/search") {
        if (search.trimmed().isEmpty())
            return text(400, "no search query");
        if (get)
            return json(QJsonDocument(listing(mailbox, mailbox.search(search), query)));
        if (method == "DELETE")
            return mailbox.remove(search) ? text(200, "ok") : text(500, "the deletion could not be stored");
        return text(405, "method not allowed");
    }
    if (path == u"/api/v1/tags") {
        if (method == "PUT")
            return setTags(mailbox, body);
        if (!get)
            return text(405, "method not allowed");
        return json(QJsonDocument(QJsonArray::fromStringList(mailbox.tags())));
    }
    if (path.startsWith(u"/api/v1/message/") && path.endsWith(u"/headers") && get) {
        const QString id = path.mid(16, path.size() - 16 - 8);
        const Message* message = mailbox.find(id);
        if (!message)
            return text(404, "message not found");
        return json(QJsonDocument(headersJson(*message)));
    }
    if (path.startsWith(u"/api/v1/message/") && get) {
        const QString id = path.mid(QStringLiteral("/api/v1/message/").size());
        mailbox.markRead(id);
        const Message* message = mailbox.find(id);
        if (!message)
            return text(404, "message not found");
        QJsonObject object = summaryJson(*message);
        object.insert("Text", message->body);
        return json(QJsonDocument(object));
    }
    if (!get)
        return text(405, "method not allowed");
    if (path == u"/")
        return inbox(mailbox, QString());
    if (path == u"/search")
        return inbox(mailbox, query.queryItemValue("q", QUrl::FullyDecoded));
    if (path.startsWith(u"/view/"))
        return view(mailbox, path.mid(6));
    return text(404, "not found");
}

struct Site {
    Mailbox& mailbox;
    const QString& database;
    ReleaseCheck& releases;
};

// One request per connection: the headers, then as much body as Content-Length says.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(Site site, QTcpSocket* socket)
        : m_site(site)
        , m_socket(socket)
    {
    }

    void read()
    {
        m_request += m_socket->readAll();
        const qsizetype end = m_request.indexOf("\r\n\r\n");
        if (m_answered || end < 0)
            return;
        const QList<QByteArray> lines = m_request.left(end).split('\n');
        const QList<QByteArray> words = lines.first().trimmed().split(' ');
        qsizetype length = 0;
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (m_request.size() < end + 4 + length)
            return;
        m_answered = true;
        if (words.size() != 3)
            return answer(text(400, "bad request"));
        const QUrl url(QString::fromLatin1(words[1]));
        if (url.path() == u"/api/v1/info" && words[0] == "GET") {
            // The answer waits for the release look-up; a client that gave up has closed the socket by then.
            m_site.releases.latest([self = shared_from_this()](const QString& version) {
                if (self->m_socket)
                    self->answer(info(self->m_site.mailbox, self->m_site.database, version));
            });
            return;
        }
        answer(route(m_site.mailbox, words[0], url, m_request.mid(end + 4, length)));
    }

private:
    void answer(const Response& response)
    {
        m_socket->write("HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status)
                        + "\r\nContent-Type: " + response.type + "\r\nContent-Length: "
                        + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n" + response.body);
        m_socket->disconnectFromHost();
    }

    Site m_site;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_request;
    bool m_answered = false;
};

} // namespace

ReleaseCheck::ReleaseCheck(bool enabled)
    : m_enabled(enabled)
{
    m_lookUp.setSingleShot(true);
    QObject::connect(&m_lookUp, &QTimer::timeout, [this] {
        std::fprintf(stderr, "[ERRO] Failed to fetch latest version: failed to fetch releases: Get "
                             "\"https://api.github.com/repos/axllent/mailpit/releases\": context deadline exceeded "
                             "(Client.Timeout exceeded while awaiting headers)\n");
        ++m_failures;
        m_nextLookUp = QDateTime::currentDateTimeUtc().addSecs(60LL * std::min(1 << std::min(m_failures, 5), 30));
        for (const auto& answer : std::exchange(m_waiting, {}))
            answer(QString());
    });
}

void ReleaseCheck::latest(std::function<void(const QString& version)> answer)
{
    if (!m_enabled)
        return answer(QStringLiteral("disabled"));
    if (m_nextLookUp.isValid() && QDateTime::currentDateTimeUtc() < m_nextLookUp)
        return answer(QString());
    m_waiting << std::move(answer);
    if (!m_lookUp.isActive())
        m_lookUp.start(10'000);
}

WebServer::WebServer(Mailbox& mailbox, QString database, bool versionCheck)
    : m_mailbox(mailbox)
    , m_database(std::move(database))
    , m_releases(versionCheck)
{
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto session = std::make_shared<HttpSession>(Site{m_mailbox, m_database, m_releases}, socket);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [session] { session->read(); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool WebServer::listen(const QHostAddress& host, quint16 port)
{
    return m_server.listen(host, port);
}
