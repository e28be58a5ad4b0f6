#include "Servers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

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

Response route(Mailbox& mailbox, const QByteArray& method, const QUrl& url)
{
    const QString path = url.path();
    const QUrlQuery query(url);
    const bool get = method == "GET";
    const QString search = query.queryItemValue("query", QUrl::FullyDecoded);

    if (path == u"/api/v1/info") {
        if (!get)
            return text(405, "method not allowed");
        return json(QJsonDocument(QJsonObject{
            {"Version", "v1-vintora-sandbox"}, {"Messages", mailbox.messages().size()}, {"Unread", mailbox.unread()}}));
    }
    if (path == u"/api/v1/messages") {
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
        if (!get)
            return text(405, "method not allowed");
        return json(QJsonDocument(QJsonArray::fromStringList(mailbox.tags())));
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

// One request per connection: the headers, then as much body as Content-Length says, which is read and dropped.
class HttpSession {
public:
    HttpSession(Mailbox& mailbox, QTcpSocket* socket)
        : m_mailbox(mailbox)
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
        const Response response = words.size() == 3 ? route(m_mailbox, words[0], QUrl(QString::fromLatin1(words[1])))
                                                    : text(400, "bad request");
        m_socket->write("HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status)
                        + "\r\nContent-Type: " + response.type + "\r\nContent-Length: "
                        + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n" + response.body);
        m_socket->disconnectFromHost();
    }

private:
    Mailbox& m_mailbox;
    QTcpSocket* m_socket;
    QByteArray m_request;
    bool m_answered = false;
};

} // namespace

WebServer::WebServer(Mailbox& mailbox)
    : m_mailbox(mailbox)
{
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto session = std::make_shared<HttpSession>(m_mailbox, socket);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [session] { session->read(); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool WebServer::listen(const QHostAddress& host, quint16 port)
{
    return m_server.listen(host, port);
}
