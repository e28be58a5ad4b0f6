#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct Address {
    QString name;
    QString address;
};

struct Message {
    QString id;
    QDateTime created;
    bool read = false;
    // The message as it came in over SMTP, CRLF line ends.
    QByteArray raw;

    // Read from `raw`.
    QString subject;
    Address from;
    QList<Address> to;
    QList<Address> cc;
    // Read for sendmail's -t; the API never shows it.
    QList<Address> bcc;
    // Every header as it came, in order, continuation lines joined.
    QList<std::pair<QString, QString>> headers;
    // Cleaned, without duplicates that differ only in case, sorted.
    QStringList tags;
    QString messageId;
    QString body;
};

// The caught mail, newest first, with the tags that each message has now, kept in one JSON file that is replaced
// whole after every change, so that the mail survives a restart and a crash leaves the old file or the new one.
class Mailbox {
public:
    // Reads `database` when it exists; throws `std::runtime_error` when it cannot be read.
    explicit Mailbox(QString database);

    const QList<Message>& messages() const { return m_messages; }
    // The stored message; nothing when it could not be saved, and then it is not kept either.
    const Message* add(const QByteArray& raw);
    // The messages that match every term of `query`: tag:"x" (the whole tag, as given: a search is not cut to the
    // length of a tag), is:read, is:unread, from:, to:, subject:, or a word anywhere in the sender, recipients or
    // subject. Letter case aside, in tags too.
    QList<const Message*> search(const QString& query) const;
    // Deletes the messages that `query` matches; returns how many, or nothing when the deletion could not be saved
    // and so did not happen.
    std::optional<qsizetype> remove(const QString& query);
    // Deletes the messages with these IDs, or every message when there are none, as Mailpit's DELETE of
    // /api/v1/messages does; the same answer as `remove`.
    std::optional<qsizetype> removeMessages(const QStringList& ids);
    // Gives each message of `ids` the tags `tags`, cleaned, one of each without regard to case and spelt as the
    // mail already spells them, in place of those it had, as Mailpit's PUT of /api/v1/tags does. An ID of no message
    // is passed over. False when the change could not be saved, and then it did not happen.
    bool setTags(const QStringList& ids, const QStringList& tags);
    const Message* find(const QString& id) const;
    void markRead(const QString& id);
    qsizetype unread() const;
    // The tags of the messages there are, sorted without regard to case.
    QStringList tags() const;

private:
    bool save() const;
    // Spells each tag of `message` as the messages from `olderFrom` on (the older ones) spell it, letter case
    // aside: Mailpit keeps one row per tag name, compared without case, whose first spelling every message shares.
    void spellTagsAsKnown(Message& message, qsizetype olderFrom) const;

    QString m_database;
    QList<Message> m_messages;
};

// The message's headers, as Mailpit's API lists them.
QJsonObject summaryJson(const Message& message);
// Every header of the message, as Mailpit's /api/v1/message/<ID>/headers gives them: canonical names, each with
// its values in order.
QJsonObject headersJson(const Message& message);
// A tag as Mailpit stores it: each character other than letters, digits, "-", " ", "_", "." and "@" becomes a
// space, runs of white space one space, trimmed, and cut to 100 bytes.
QString cleanTag(const QString& tag);
// Reads the headers of `raw` into `message`.
void readHeaders(Message& message);
