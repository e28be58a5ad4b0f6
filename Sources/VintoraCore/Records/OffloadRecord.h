#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

enum class OffloadMode { archive, external };

// One offloaded site, as ~/.config/vintora/offload-states.json keeps it under the site's name.
struct OffloadRecord {
    QString domainName;
    // Where the site's document root was, and goes back to.
    QString originalPath;
    // The folder on the drive; shared by every record of a group.
    QString offloadPath;
    std::optional<QString> database;
    std::optional<QString> dumpFolder;
    std::optional<QString> dumpFileName;
    std::optional<QString> filesArchive;
    QDateTime offloadDate;
    OffloadMode mode = OffloadMode::external;
    // The drive database server that holds the database: eight lower-case hexadecimal digits.
    std::optional<QString> dbInstance;
    std::optional<QString> dbDataDir;
    std::optional<QString> groupName;
    // The document root relative to the moved project folder ("public"), when it is not that folder itself.
    std::optional<QString> docrootSubpath;
    // A restore began to copy or import the record's database onto the Mac, where there was none: until the sites
    // are served from the Mac again, the database of that name there is that restore's own copy, whole or not.
    bool restoreMadeDatabase = false;
    // Every table's checksum of the Mac's copy of `database` as the offload verified it before the switch, digested
    // (`OffloadTransfer::tablesFingerprint`). A database of that name on the Mac that still has it is what an offload
    // cut short before it dropped it left there, and the drive's copy is that and what the site wrote since.
    std::optional<QString> macDatabaseFingerprint;

    bool operator==(const OffloadRecord&) const = default;

    // The data folder of the record's drive database server.
    QString serverDataDir() const;
    // Where the site is served from while the drive is connected: the copy's document root.
    QString servedPath() const;

    // `offloadDate` is stored as seconds since 2001-01-01 UTC; absent fields are left out, and null reads as absent.
    // `restoreMadeDatabase` is stored only while it is true.
    QJsonObject toJson() const;
    static std::optional<OffloadRecord> fromJson(const QJsonObject& object);
};

std::optional<OffloadMode> offloadModeNamed(const QString& text);
QString offloadModeName(OffloadMode mode);

// The records file: every offloaded site by name. A file that is missing reads as no records; one in which any
// record does not decode reads as nothing at all (std::nullopt), so that callers never act on half of it.
namespace OffloadRecords {

QString defaultPath();
std::optional<QMap<QString, OffloadRecord>> read(const QString& file = defaultPath());
// The sentence that holds drive operations while the file exists and does not decode, naming it and why; nothing
// when it is missing or decodes. Nobody can tell from such a file which sites are offloaded, so nothing that moves
// a site's data, drops it or closes its drive may act until a person has repaired it.
std::optional<QString> unreadable(const QString& file = defaultPath());
// The records that the file holds, or nothing when it is missing, unreadable or does not decode: what a copy in
// memory is refreshed from, since a file that is gone says nothing about the offloads it recorded.
std::optional<QMap<QString, OffloadRecord>> readExisting(const QString& file = defaultPath());
// Written compact, through a file beside it moved into place; throws `Error` when that fails.
void write(const QMap<QString, OffloadRecord>& records, const QString& file = defaultPath());
// As `write`, but a file there that does not decode is first renamed to "<file>.unreadable-<yyyyMMdd-HHmmss>" of
// `now`, since it may hold the only trace of an offload. Throws `Error` when either fails.
void writeKeepingUnreadable(const QMap<QString, OffloadRecord>& records, const QString& file, const QDateTime& now);

} // namespace OffloadRecords
