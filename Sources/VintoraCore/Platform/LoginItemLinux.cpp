/*
 * Keeps a login item's state in one small text file named after its identifier. The file is read
 * afresh at each query or change, so an edit from outside takes effect at the next call.
 * Registering and unregistering test the record in the same order: a forced failure first, then
 * the states that must stay put, and then the file is touched.
 */
#include "VintoraCore/Platform/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString recordOf(const QString& identifier)
{
    return QDir::homePath() + QStringLiteral("/Library/LoginItems/") + identifier;
}

// The record's line, or none when the item is not registered.
std::optional<QString> readRecord(const QString& path)
{
    QFile record(path);
    if (!record.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(record.readAll()).trimmed();
}

// The reason starts after the five characters of "fail ": "fail disk full" gives "disk full". A
// bare "fail" leaves nothing there and gets the general message.
std::optional<QString> failure(const std::optional<QString>& record)
{
    if (record && (*record == u"fail" || record->startsWith(u"fail ")))
        return record->mid(5).isEmpty() ? QStringLiteral("The operation couldn't be completed.") : record->mid(5);
    return std::nullopt;
}

bool keepsItsState(const std::optional<QString>& record)
{
    return record && (*record == u"requires-approval" || *record == u"not-found");
}

} // namespace

LoginItem::LoginItem(QString bundleIdentifier)
    : m_identifier(std::move(bundleIdentifier))
{
}

LoginItem::Status LoginItem::status() const
{
    const auto record = readRecord(recordOf(m_identifier));
    if (!record)
        return Status::notRegistered;
    if (*record == u"enabled")
        return Status::enabled;
    if (*record == u"requires-approval")
        return Status::requiresApproval;
    if (*record == u"not-found")
        return Status::notFound;
    // Text that matches no state ends here, an empty file or a "fail" line included.
    return Status::unknown;
}

std::optional<QString> LoginItem::registerItem() const
{
    const auto path = recordOf(m_identifier);
    const auto record = readRecord(path);
    if (const auto reason = failure(record))
        return reason;
    if (keepsItsState(record))
        return std::nullopt;
    QDir().mkpath(QFileInfo(path).path());
    // The new text replaces the record at commit, so a reader never meets a half-written line.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("enabled\n") < 0 || !file.commit())
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> LoginItem::unregisterItem() const
{
    const auto path = recordOf(m_identifier);
    const auto record = readRecord(path);
    if (const auto reason = failure(record))
        return reason;
    // An absent record already means unregistered, so this succeeds without a removal that would
    // fail.
    if (keepsItsState(record) || !record)
        return std::nullopt;
    QFile file(path);
    if (!file.remove())
        return file.errorString();
    return std::nullopt;
}
