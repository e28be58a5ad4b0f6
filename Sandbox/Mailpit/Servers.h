#pragma once

#include "Mailbox.h"

#include <QHostAddress>
#include <QTcpServer>

// Takes mail over plain SMTP: EHLO or HELO, MAIL, RCPT, DATA, RSET, NOOP, QUIT.
class SmtpServer {
public:
    explicit SmtpServer(Mailbox& mailbox);
    bool listen(const QHostAddress& host, quint16 port);
    QString errorString() const { return m_server.errorString(); }

private:
    Mailbox& m_mailbox;
    QTcpServer m_server;
};

// The API calls that Vintora makes, and a plain HTML inbox: /, /search?q=… and /view/<ID>, which marks the
// message read.
class WebServer {
public:
    explicit WebServer(Mailbox& mailbox);
    bool listen(const QHostAddress& host, quint16 port);
    QString errorString() const { return m_server.errorString(); }

private:
    Mailbox& m_mailbox;
    QTcpServer m_server;
};
