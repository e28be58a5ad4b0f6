#include "VintoraCore/Records/OffloadRecord.h"

#include "VintoraCore/Records/VintoraFolders.h"
#include "VintoraCore/Support/AtomicFile.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <variant>

namespace {

const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

using Text = std::optional<QString>;
using Decoder = JsonTextFields;

} // namespace

std::optional<OffloadMode> offloadModeNamed(const QString& text)
{
    if (text == u"archive")
        return OffloadMode::archive;
    if (text == u"external")
        return OffloadMode::external;
    return std::nullopt;
}

QString offloadModeName(OffloadMode mode)
{
    return mode == OffloadMode::archive ? QStringLiteral("archive") : QStringLiteral("external");
}

QString OffloadRecord::serverDataDir() const
{
    if (dbDataDir)
        return *dbDataDir;
    return QFileInfo(offloadPath).path() + "/.vintora-db/data";
}

QString OffloadRecord::servedPath() const
{
    QString path = offloadPath + "/site";
    if (docrootSubpath && !docrootSubpath->isEmpty())
        path += u'/' + *docrootSubpath;
    return path;
}

QJsonObject OffloadRecord::toJson() const
{
    QJsonObject object{{"domainName", domainName},
                       {"originalPath", originalPath},
                       {"offloadPath", offloadPath},
                       {"offloadDate", double(referenceDate.msecsTo(offloadDate)) / 1000.0},
                       {"mode", offloadModeName(mode)}};
    insertIfPresent(object, "database", database);
    insertIfPresent(object, "dumpFolder", dumpFolder);
    insertIfPresent(object, "dumpFileName", dumpFileName);
    insertIfPresent(object, "filesArchive", filesArchive);
    insertIfPresent(object, "dbInstance", dbInstance);
    insertIfPresent(object, "dbDataDir", dbDataDir);
    insertIfPresent(object, "groupName", groupName);
    insertIfPresent(object, "docrootSubpath", docrootSubpath);
    insertIfPresent(object, "macDatabaseFingerprint", macDatabaseFingerprint);
    if (restoreMadeDatabase)
        object.insert("restoreMadeDatabase", true);
    return object;
}

std::optional<OffloadRecord> OffloadRecord::fromJson(const QJsonObject& object)
{
    Decoder decode{object};
    OffloadRecord record;
    record.domainName = decode.required("domainName");
    record.originalPath = decode.required("originalPath");
    record.offloadPath = decode.required("offloadPath");
    record.database = decode.optional("database");
    record.dumpFolder = decode.optional("dumpFolder");
    record.dumpFileName = decode.optional("dumpFileName");
    record.filesArchive = decode.optional("filesArchive");
    record.dbInstance = decode.optional("dbInstance");
    record.dbDataDir = decode.optional("dbDataDir");
    record.groupName = decode.optional("groupName");
    record.docrootSubpath = decode.optional("docrootSubpath");
    record.macDatabaseFingerprint = decode.optional("macDatabaseFingerprint");

    const QJsonValue date = object.value("offloadDate");
    const auto mode = offloadModeNamed(object.value("mode").toString());
    const QJsonValue made = object.value("restoreMadeDatabase");
    if (decode.failed || !date.isDouble() || !mode || !(made.isUndefined() || made.isNull() || made.isBool()))
        return std::nullopt;
    record.restoreMadeDatabase = made.toBool();
    record.offloadDate = referenceDate.addMSecs(qint64(std::llround(date.toDouble() * 1000.0)));
    record.mode = *mode;
    return record;
}

QString OffloadRecords::defaultPath()
{
    return vintoraConfigFile(QStringLiteral("offload-states.json"));
}

namespace {

// The records of an existing file, or why they cannot be taken.
std::variant<QMap<QString, OffloadRecord>, QString> decoded(QFile& in)
{
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(in.readAll(), &parsed);
    if (parsed.error != QJsonParseError::NoError)
        return parsed.errorString();
    if (!document.isObject())
        return QStringLiteral("it holds no object of records");
    QMap<QString, OffloadRecord> records;
    const QJsonObject object = document.object();
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        const auto record = OffloadRecord::fromJson(entry.value().toObject());
        if (!entry.value().isObject() || !record)
            return QStringLiteral("the record of %1 does not decode").arg(entry.key());
        records.insert(entry.key(), *record);
    }
    return records;
}

} // namespace

std::optional<QMap<QString, OffloadRecord>> OffloadRecords::read(const QString& file)
{
    QFile in(file);
    if (!in.exists())
        return QMap<QString, OffloadRecord>();
    auto records = decoded(in);
    if (auto* taken = std::get_if<QMap<QString, OffloadRecord>>(&records))
        return std::move(*taken);
    return std::nullopt;
}

std::optional<QString> OffloadRecords::unreadable(const QString& file)
{
    QFile in(file);
    if (!in.exists())
        return std::nullopt;
    const auto records = decoded(in);
    if (const auto* reason = std::get_if<QString>(&records))
        return QStringLiteral("The offload records cannot be read: %1 (%2). Offloads, restores, ejects, folder "
                              "renames and site removals are held until it is repaired or moved aside.")
            .arg(file, *reason);
    return std::nullopt;
}

std::optional<QMap<QString, OffloadRecord>> OffloadRecords::readExisting(const QString& file)
{
    if (!QFileInfo::exists(file))
        return std::nullopt;
    return read(file);
}

void OffloadRecords::writeKeepingUnreadable(const QMap<QString, OffloadRecord>& records, const QString& file,
                                            const QDateTime& now)
{
    if (QFileInfo::exists(file) && !read(file)) {
        const QString aside = file + QStringLiteral(".unreadable-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (!QFile::rename(file, aside))
            throw Error(QStringLiteral("%1 cannot be read, and it could not be set aside as %2. Nothing was saved.")
                            .arg(file, aside),
                        Error::Written::nothing);
    }
    write(records, file);
}

void OffloadRecords::write(const QMap<QString, OffloadRecord>& records, const QString& file)
{
    QJsonObject object;
    for (auto entry = records.begin(); entry != records.end(); ++entry)
        object.insert(entry.key(), entry.value().toJson());
    QDir().mkpath(QFileInfo(file).path());
    writeAtomically(file, QJsonDocument(object).toJson(QJsonDocument::Compact));
}
