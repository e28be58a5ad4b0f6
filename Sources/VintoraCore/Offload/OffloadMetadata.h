#pragma once

#include "VintoraCore/Records/OffloadRecord.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One site of a group offload, as the drive's offload.json lists it.
struct GroupMember {
    QString name;
    QString originalPath;
    std::optional<QString> database;
    std::optional<QString> dumpFolder;
    std::optional<QString> dumpFileName;

    bool operator==(const GroupMember&) const = default;
};

// The offload.json that every offload folder carries, so that the offload can be adopted again from the drive alone.
struct OffloadMetadata {
    // The site name, or the group's project name.
    QString name;
    // The document root of the site that the offload was started from.
    QString originalPath;
    std::optional<QString> database;
    std::optional<QString> dumpFolder;
    std::optional<QString> dumpFileName;
    std::optional<QString> filesArchive;
    // The day of the offload, "yyyy-MM-dd" in the local time zone. Kept as text: a day that does not parse still
    // decodes, and only the recovery, which needs a moment, falls back to the time of reading.
    QString offloadDate;
    OffloadMode mode = OffloadMode::external;
    std::optional<QString> dbInstance;
    std::optional<QString> dbDataDir;
    std::optional<QString> groupName;
    // Every site of a group, the starting one included; absent for a single site.
    std::optional<QList<GroupMember>> members;
    std::optional<QString> docrootSubpath;

    bool operator==(const OffloadMetadata&) const = default;

    static QString fileIn(const QString& offloadFolder) { return offloadFolder + QStringLiteral("/offload.json"); }
    static QString dayOf(const QDateTime& moment);

    QJsonObject toJson() const;
    // Nothing when a required key is missing or of another type, or `mode` is not one of the two.
    static std::optional<OffloadMetadata> fromJson(const QJsonObject& object);

    // Whether it keeps the database `name` on the drive server `id`, for the site or for one of its members.
    bool keepsDatabase(const QString& id, const QString& name) const;

    // Nothing when the file is missing, unreadable or does not decode.
    static std::optional<OffloadMetadata> read(const QString& offloadFolder);
    // The offload.json of each folder in `destination` that has one that decodes.
    static QList<OffloadMetadata> readAllIn(const QString& destination);
    // Pretty-printed, through `writeAtomically`: a write cut short leaves the old file or none, never a part of one
    // that would hide the offload from every later look. Throws `Error` when it cannot be written whole.
    void write(const QString& offloadFolder) const;
};
