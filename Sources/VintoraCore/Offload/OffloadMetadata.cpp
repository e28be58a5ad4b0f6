#include "VintoraCore/Offload/OffloadMetadata.h"

#include "VintoraCore/Support/AtomicFile.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

using Text = std::optional<QString>;
using Decoder = JsonTextFields;

QJsonObject memberJson(const GroupMember& member)
{
    QJsonObject object{{"name", member.name}, {"originalPath", member.originalPath}};
    insertIfPresent(object, "database", member.database);
    insertIfPresent(object, "dumpFolder", member.dumpFolder);
    insertIfPresent(object, "dumpFileName", member.dumpFileName);
    return object;
}

std::optional<GroupMember> memberFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    Decoder decode{object};
    GroupMember member{
        .name = decode.required("name"),
        .originalPath = decode.required("originalPath"),
        .database = decode.optional("database"),
        .dumpFolder = decode.optional("dumpFolder"),
        .dumpFileName = decode.optional("dumpFileName"),
    };
    if (decode.failed)
        return std::nullopt;
    return member;
}

} // namespace

QString OffloadMetadata::dayOf(const QDateTime& moment)
{
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QJsonObject OffloadMetadata::toJson() const
{
    QJsonObject object{{"name", name}, {"originalPath", originalPath}};
    insertIfPresent(object, "database", database);
    insertIfPresent(object, "dumpFolder", dumpFolder);
    insertIfPresent(object, "dumpFileName", dumpFileName);
    insertIfPresent(object, "filesArchive", filesArchive);
    object.insert("offloadDate", offloadDate);
    object.insert("mode", offloadModeName(mode));
    insertIfPresent(object, "dbInstance", dbInstance);
    insertIfPresent(object, "dbDataDir", dbDataDir);
    insertIfPresent(object, "groupName", groupName);
    if (members) {
        QJsonArray list;
        for (const GroupMember& member : *members)
            list.append(memberJson(member));
        object.insert("members", list);
    }
    insertIfPresent(object, "docrootSubpath", docrootSubpath);
    return object;
}

std::optional<OffloadMetadata> OffloadMetadata::fromJson(const QJsonObject& object)
{
    Decoder decode{object};
    OffloadMetadata metadata{
        .name = decode.required("name"),
        .originalPath = decode.required("originalPath"),
        .database = decode.optional("database"),
        .dumpFolder = decode.optional("dumpFolder"),
        .dumpFileName = decode.optional("dumpFileName"),
        .filesArchive = decode.optional("filesArchive"),
        .offloadDate = decode.required("offloadDate"),
        .dbInstance = decode.optional("dbInstance"),
        .dbDataDir = decode.optional("dbDataDir"),
        .groupName = decode.optional("groupName"),
        .docrootSubpath = decode.optional("docrootSubpath"),
    };
    const auto mode = offloadModeNamed(decode.required("mode"));
    if (decode.failed || !mode)
        return std::nullopt;
    metadata.mode = *mode;

    const QJsonValue members = object.value("members");
    if (members.isArray()) {
        QList<GroupMember> list;
        for (const QJsonValue& value : members.toArray()) {
            const auto member = memberFromJson(value);
            if (!member)
                return std::nullopt;
            list.append(*member);
        }
        metadata.members = list;
    } else if (!members.isUndefined() && !members.isNull()) {
        return std::nullopt;
    }
    return metadata;
}

bool OffloadMetadata::keepsDatabase(const QString& id, const QString& name) const
{
    if (dbInstance != id)
        return false;
    const QList<GroupMember> group = members.value_or(QList<GroupMember>{});
    return database == name || std::any_of(group.begin(), group.end(), [&](const GroupMember& member) {
               return member.database == name;
           });
}

QList<OffloadMetadata> OffloadMetadata::readAllIn(const QString& destination)
{
    QList<OffloadMetadata> found;
    for (const QString& name : QDir(destination).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (auto metadata = read(destination + u'/' + name))
            found.append(*metadata);
    }
    return found;
}

std::optional<OffloadMetadata> OffloadMetadata::read(const QString& offloadFolder)
{
    QFile file(fileIn(offloadFolder));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

void OffloadMetadata::write(const QString& offloadFolder) const
{
    writeAtomically(fileIn(offloadFolder), QJsonDocument(toJson()).toJson(QJsonDocument::Indented));
}
