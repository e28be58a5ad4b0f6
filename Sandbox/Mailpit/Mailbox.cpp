#include "Mailbox.h"

#include <QByteArrayList>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUuid>

#include <algorithm>
#include <stdexcept>

namespace {

// =?charset?B|Q?text?= words, as mail clients write headers outside ASCII.
QString decodedWords(const QString& text)
{
    static const QRegularExpression word(QStringLiteral(R"(=\?([^?]+)\?([BbQq])\?([^?]*)\?=)"));
    QString decoded;
    qsizetype last = 0;
    auto matches = word.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        const QString between = text.mid(last, match.capturedStart() - last);
        if (last == 0 || !between.trimmed().isEmpty())
            decoded += between;
        QByteArray bytes = match.captured(3).toLatin1();
        if (match.captured(2).toUpper() == u'B') {
            bytes = QByteArray::fromBase64(bytes);
        } else {
            bytes.replace('_', ' ');
            bytes = QByteArray::fromPercentEncoding(bytes, '=');
        }
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        decoded += decoder.isValid() ? decoder.decode(bytes) : QString::fromLatin1(bytes);
        last = match.capturedEnd();
    }
    return decoded + text.mid(last);
}

Address addressOf(QString text)
{
    text = text.trimmed();
    const qsizetype open = text.lastIndexOf(u'<');
    if (open < 0 || !text.endsWith(u'>'))
        return {QString(), text};
    QString name = text.left(open).trimmed();
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2);
    return {decodedWords(name), text.mid(open + 1, text.size() - open - 2).trimmed()};
}

// A list of addresses, split at the commas that stand outside quotes and angle brackets.
QList<Address> addressesOf(const QString& text)
{
    QList<Address> addresses;
    QString current;
    bool quoted = false;
    int angle = 0;
    for (const QChar character : text) {
        if (character == u'"')
            quoted = !quoted;
        else if (!quoted && character == u'<')
            ++angle;
        else if (!quoted && character == u'>')
            --angle;
        if (character == u',' && !quoted && angle == 0) {
            if (!current.trimmed().isEmpty())
                addresses << addressOf(current);
            current.clear();
        } else {
            current += character;
        }
    }
    if (!current.trimmed().isEmpty())
        addresses << addressOf(current);
    return addresses;
}

QJsonArray addressesJson(const QList<Address>& addresses)
{
    QJsonArray list;
    for (const Address& address : addresses)
        list.append(QJsonObject{{"Name", address.name}, {"Address", address.address}});
    return list;
}

struct Term {
    QString key;
    QString value;
};

// Words split at blanks, with double quotes holding blanks together: tag:"site-a b" is one term.
QList<Term> termsOf(const QString& query)
{
    QList<Term> terms;
    QString word;
    bool quoted = false;
    const auto flush = [&] {
        if (word.isEmpty())
            return;
        const qsizetype colon = word.indexOf(u':');
        if (colon > 0)
            terms << Term{word.left(colon).toLower(), word.mid(colon + 1)};
        else
            terms << Term{QString(), word};
        word.clear();
    };
    for (const QChar character : query) {
        if (character == u'"')
            quoted = !quoted;
        else if (character.isSpace() && !quoted)
            flush();
        else
            word += character;
    }
    flush();
    return terms;
}

QString addressText(const QList<Address>& addresses)
{
    QStringList parts;
    for (const Address& address : addresses)
        parts << address.name + u' ' + address.address;
    return parts.join(u' ');
}

// What Mailpit makes of a search word before it compares it: line breaks, tabs and <>",;() become spaces, runs of
// white space one space, trimmed, in lower case.
QString cleanedSearch(QString text)
{
    static const QRegularExpression breaks(QStringLiteral("\r?\n|\t|[<>\",;()]|\x{FEFF}"));
    return text.replace(breaks, QStringLiteral(" ")).simplified().toLower();
}

bool matches(const Message& message, const Term& term)
{
    const auto has = [&](const QString& text) { return text.contains(term.value, Qt::CaseInsensitive); };
    if (term.key == u"tag") {
        const QString wanted = cleanedSearch(term.value);
        return std::any_of(message.tags.begin(), message.tags.end(),
                           [&](const QString& tag) { return tag.compare(wanted, Qt::CaseInsensitive) == 0; });
    }
    if (term.key == u"is")
        return term.value.toLower() == u"read" ? message.read : !message.read;
    if (term.key == u"from")
        return has(addressText({message.from}));
    if (term.key == u"to")
        return has(addressText(message.to + message.cc));
    if (term.key == u"subject")
        return has(message.subject);
    return has(addressText({message.from})) || has(addressText(message.to + message.cc)) || has(message.subject);
}

bool matchesAll(const Message& message, const QList<Term>& terms)
{
    return std::all_of(terms.begin(), terms.end(), [&](const Term& term) { return matches(message, term); });
}

} // namespace

void readHeaders(Message& message)
{
    qsizetype end = message.raw.indexOf("\r\n\r\n");
    qsizetype bodyStart = end + 4;
    if (end < 0) {
        end = message.raw.indexOf("\n\n");
        bodyStart = end < 0 ? message.raw.size() : end + 2;
    }
    const QString head = QString::fromUtf8(message.raw.left(end < 0 ? message.raw.size() : end));
    message.body = QString::fromUtf8(message.raw.mid(bodyStart));

    QList<std::pair<QString, QString>>& headers = message.headers;
    headers.clear();
    for (QString line : head.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if ((line.startsWith(u' ') || line.startsWith(u'\t')) && !headers.isEmpty()) {
            headers.last().second += u' ' + line.trimmed();
            continue;
        }
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    bool tagged = false;
    message.tags.clear();
    for (const auto& [header, value] : headers) {
        const QString name = header.toLower();
        if (name == u"subject")
            message.subject = decodedWords(value);
        else if (name == u"from")
            message.from = addressOf(value);
        else if (name == u"to")
            message.to += addressesOf(value);
        else if (name == u"cc")
            message.cc += addressesOf(value);
        else if (name == u"bcc")
            message.bcc += addressesOf(value);
        else if (name == u"message-id")
            message.messageId = value.trimmed().remove(u'<').remove(u'>');
        else if (name == u"x-tags" && !tagged) {
            // Only the first X-Tags header counts, split at commas; tags that differ only in case are one.
            tagged = true;
            for (const QString& piece : value.split(u',')) {
                const QString tag = cleanTag(piece);
                const bool known = std::any_of(message.tags.begin(), message.tags.end(), [&](const QString& other) {
                    return other.compare(tag, Qt::CaseInsensitive) == 0;
                });
                if (!tag.isEmpty() && !known)
                    message.tags << tag;
            }
        }
    }
    std::sort(message.tags.begin(), message.tags.end());
}

QString cleanTag(const QString& tag)
{
    static const QRegularExpression invalid(QStringLiteral("[^a-zA-Z0-9\\- _.@]"));
    static const QRegularExpression blanks(QStringLiteral("[\t\n\f\r ]+"));
    QString clean = QString(tag).replace(invalid, QStringLiteral(" ")).replace(blanks, QStringLiteral(" ")).trimmed();
    return clean.left(100);
}

QJsonObject headersJson(const Message& message)
{
    // Go's canonical form: a letter at the start or after a hyphen in upper case, every other in lower case; a
    // name with a character that no header name may hold stays as it is.
    static const QRegularExpression token(QStringLiteral("\\A[!#$%&'*+\\-.^_`|~0-9A-Za-z]+\\z"));
    QJsonObject headers;
    for (const auto& [name, value] : message.headers) {
        QString key = name;
        if (token.match(name).hasMatch()) {
            key = name.toLower();
            for (qsizetype index = 0; index < key.size(); ++index)
                if (index == 0 || key[index - 1] == u'-')
                    key[index] = key[index].toUpper();
        }
        QJsonArray values = headers.value(key).toArray();
        values.append(value);
        headers.insert(key, values);
    }
    return headers;
}

QJsonObject summaryJson(const Message& message)
{
    QJsonArray tags;
    for (const QString& tag : message.tags)
        tags.append(tag);
    return {
        {"ID", message.id},
        {"MessageID", message.messageId},
        {"Read", message.read},
        {"From", QJsonObject{{"Name", message.from.name}, {"Address", message.from.address}}},
        {"To", addressesJson(message.to)},
        {"Cc", addressesJson(message.cc)},
        {"Bcc", QJsonArray()},
        {"ReplyTo", QJsonArray()},
        {"Subject", message.subject},
        {"Created", message.created.toUTC().toString(Qt::ISODateWithMs)},
        {"Tags", tags},
        {"Size", message.raw.size()},
        {"Attachments", 0},
        {"Snippet", message.body.simplified().left(250)},
    };
}

Mailbox::Mailbox(QString database)
    : m_database(std::move(database))
{
    QFile file(m_database);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + m_database.toStdString() + ": " + file.errorString().toStdString());
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    for (const QJsonValue& entry : stored.value(QStringLiteral("messages")).toArray()) {
        const QJsonObject object = entry.toObject();
        Message message{.id = object.value("ID").toString(),
                        .created = QDateTime::fromString(object.value("Created").toString(), Qt::ISODateWithMs),
                        .read = object.value("Read").toBool(),
                        .raw = QByteArray::fromBase64(object.value("Raw").toString().toLatin1())};
        readHeaders(message);
        // Tags set through the API since the message came in; a file from before they were kept has none.
        if (object.contains("Tags")) {
            message.tags.clear();
            for (const QJsonValue& tag : object.value("Tags").toArray())
                message.tags << tag.toString();
        }
        m_messages << message;
    }
    for (qsizetype index = m_messages.size() - 1; index >= 0; --index)
        spellTagsAsKnown(m_messages[index], index + 1);
}

void Mailbox::spellTagsAsKnown(Message& message, qsizetype olderFrom) const
{
    for (QString& tag : message.tags) {
        for (const Message& other : m_messages.mid(olderFrom)) {
            const auto same = std::find_if(other.tags.begin(), other.tags.end(), [&](const QString& known) {
                return known.compare(tag, Qt::CaseInsensitive) == 0;
            });
            if (same != other.tags.end()) {
                tag = *same;
                break;
            }
        }
    }
    std::sort(message.tags.begin(), message.tags.end());
}

const Message* Mailbox::add(const QByteArray& raw)
{
    Message message{.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
                    .created = QDateTime::currentDateTimeUtc(),
                    .read = false,
                    .raw = raw};
    readHeaders(message);
    spellTagsAsKnown(message, 0);
    m_messages.prepend(message);
    if (save())
        return &m_messages.first();
    m_messages.removeFirst();
    return nullptr;
}

QList<const Message*> Mailbox::search(const QString& query) const
{
    const QList<Term> terms = termsOf(query);
    QList<const Message*> found;
    for (const Message& message : m_messages)
        if (matchesAll(message, terms))
            found << &message;
    return found;
}

std::optional<qsizetype> Mailbox::remove(const QString& query)
{
    const QList<Term> terms = termsOf(query);
    const QList<Message> before = m_messages;
    const qsizetype removed = m_messages.removeIf([&](const Message& message) { return matchesAll(message, terms); });
    if (removed > 0 && !save()) {
        m_messages = before;
        return std::nullopt;
    }
    return removed;
}

std::optional<qsizetype> Mailbox::removeMessages(const QStringList& ids)
{
    const QList<Message> before = m_messages;
    const qsizetype removed =
        m_messages.removeIf([&](const Message& message) { return ids.isEmpty() || ids.contains(message.id); });
    if (removed > 0 && !save()) {
        m_messages = before;
        return std::nullopt;
    }
    return removed;
}

bool Mailbox::setTags(const QStringList& ids, const QStringList& tags)
{
    QStringList cleaned;
    for (const QString& tag : tags) {
        const QString clean = cleanTag(tag);
        if (!clean.isEmpty() && !cleaned.contains(clean, Qt::CaseInsensitive))
            cleaned << clean;
    }
    const QList<Message> before = m_messages;
    for (Message& message : m_messages) {
        if (!ids.contains(message.id))
            continue;
        // Spelt against every message, this one with the tags it had: a tag it keeps keeps its spelling.
        Message tagged = message;
        tagged.tags = cleaned;
        spellTagsAsKnown(tagged, 0);
        message.tags = tagged.tags;
    }
    if (!save()) {
        m_messages = before;
        return false;
    }
    return true;
}

const Message* Mailbox::find(const QString& id) const
{
    const auto found =
        std::find_if(m_messages.begin(), m_messages.end(), [&](const Message& message) { return message.id == id; });
    return found == m_messages.end() ? nullptr : &*found;
}

void Mailbox::markRead(const QString& id)
{
    for (Message& message : m_messages) {
        if (message.id == id && !message.read) {
            message.read = true;
            // Only the flag is lost when this fails, and the warning says so.
            save();
        }
    }
}

qsizetype Mailbox::unread() const
{
    return std::count_if(m_messages.begin(), m_messages.end(), [](const Message& message) { return !message.read; });
}

QStringList Mailbox::tags() const
{
    QStringList tags;
    for (const Message& message : m_messages)
        for (const QString& tag : message.tags)
            if (!tags.contains(tag))
                tags << tag;
    // The tag table's names compare without case, and so sort.
    std::sort(tags.begin(), tags.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return tags;
}

bool Mailbox::save() const
{
    QJsonArray list;
    for (const Message& message : m_messages)
        list.append(QJsonObject{{"ID", message.id},
                                {"Created", message.created.toUTC().toString(Qt::ISODateWithMs)},
                                {"Read", message.read},
                                {"Tags", QJsonArray::fromStringList(message.tags)},
                                {"Raw", QString::fromLatin1(message.raw.toBase64())}});
    QSaveFile file(m_database);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(QJsonObject{{"messages", list}}).toJson()) < 0
        || !file.commit()) {
        qWarning("mailpit: could not save %s: %s", qPrintable(m_database), qPrintable(file.errorString()));
        return false;
    }
    return true;
}
