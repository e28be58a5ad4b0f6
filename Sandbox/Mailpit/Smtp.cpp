#include "Servers.h"

#include <QTcpSocket>

#include <memory>

namespace {

// One SMTP conversation. Lines end in CRLF; a bare LF is taken too.
class SmtpSession {
public:
    SmtpSession(Mailbox& mailbox, QTcpSocket* socket)
        : m_mailbox(mailbox)
        , m_socket(socket)
    {
        reply("220 localhost Mailpit ESMTP Service ready");
    }

    void read()
    {
        while (m_socket->canReadLine()) {
            QByteArray line = m_socket->readLine();
            line.chop(line.endsWith("\r\n") ? 2 : 1);
            m_inData ? dataLine(line) : command(line);
        }
    }

private:
    void reply(const QByteArray& text) { m_socket->write(text + "\r\n"); }

    void command(const QByteArray& line)
    {
        const QByteArray verb = line.left(4).toUpper();
        if (verb == "EHLO") {
            reply("250-localhost greets " + line.mid(5).trimmed());
            reply("250-8BITMIME");
            reply("250 SMTPUTF8");
        } else if (verb == "HELO") {
            reply("250 localhost greets " + line.mid(5).trimmed());
        } else if (line.toUpper().startsWith("MAIL FROM:")) {
            m_sender = true;
            m_recipients = 0;
            reply("250 2.1.0 Ok");
        } else if (line.toUpper().startsWith("RCPT TO:")) {
            if (!m_sender)
                return reply("503 5.5.1 Error: need MAIL command");
            ++m_recipients;
            reply("250 2.1.5 Ok");
        } else if (verb == "DATA") {
            if (m_recipients == 0)
                return reply("503 5.5.1 Error: need RCPT command");
            m_inData = true;
            m_data.clear();
            reply("354 Start mail input; end with <CR><LF>.<CR><LF>");
        } else if (verb == "RSET") {
            m_sender = false;
            m_recipients = 0;
            reply("250 2.0.0 Ok");
        } else if (verb == "NOOP") {
            reply("250 2.0.0 Ok");
        } else if (verb == "QUIT") {
            reply("221 2.0.0 Bye");
            m_socket->disconnectFromHost();
        } else {
            reply("502 5.5.2 Error: command not recognized");
        }
    }

    void dataLine(const QByteArray& line)
    {
        if (line == ".") {
            m_inData = false;
            m_sender = false;
            m_recipients = 0;
            const Message* stored = m_mailbox.add(m_data);
            return stored ? reply("250 2.0.0 Ok: queued as " + stored->id.toLatin1())
                          : reply("451 4.3.0 Error: the message could not be stored");
        }
        m_data += (line.startsWith('.') ? line.mid(1) : line) + "\r\n";
    }

    Mailbox& m_mailbox;
    QTcpSocket* m_socket;
    bool m_sender = false;
    int m_recipients = 0;
    bool m_inData = false;
    QByteArray m_data;
};

} // namespace

SmtpServer::SmtpServer(Mailbox& mailbox)
    : m_mailbox(mailbox)
{
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto session = std::make_shared<SmtpSession>(m_mailbox, socket);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [session] { session->read(); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool SmtpServer::listen(const QHostAddress& host, quint16 port)
{
    return m_server.listen(host, port);
}
