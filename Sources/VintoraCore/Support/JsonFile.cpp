#include "VintoraCore/Support/JsonFile.h"

#include "VintoraCore/Support/AtomicFile.h"
#include "VintoraCore/Support/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

std::optional<QJsonValue> readJsonFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(path))
            return std::nullopt;
        throw Error(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));

    QJsonParseError problem;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &problem);
    if (problem.error != QJsonParseError::NoError)
        throw Error(
            QStringLiteral("%1 is not valid JSON: %2 at byte %3").arg(path, problem.errorString()).arg(problem.offset));
    if (document.isArray())
        return document.array();
    return document.object();
}

QJsonObject readJsonObject(const QString& path)
{
    const auto value = readJsonFile(path);
    if (!value)
        throw Error(QStringLiteral("Could not read %1: there is no such file").arg(path));
    if (!value->isObject())
        throw Error(QStringLiteral("%1 does not hold a JSON object").arg(path));
    return value->toObject();
}

QByteArray prettyJson(const QJsonValue& value)
{
    if (!value.isObject() && !value.isArray())
        throw Error(QStringLiteral("Only an object or an array can be written as a JSON file"),
                    Error::Written::nothing);
    // QJsonObject keeps its keys sorted, and Qt never escapes a slash.
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return document.toJson(QJsonDocument::Indented);
}

void writeJsonFile(const QString& path, const QJsonValue& value, std::optional<unsigned> permissions)
{
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Could not create the folder %1").arg(folder), Error::Written::nothing);
    writeAtomically(path, prettyJson(value), permissions);
}

QString JsonTextFields::required(const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    failed |= !value.isString();
    return value.toString();
}

std::optional<QString> JsonTextFields::optional(const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    failed |= !value.isString();
    return value.toString();
}

void insertIfPresent(QJsonObject& object, const char* key, const std::optional<QString>& value)
{
    if (value)
        object.insert(QLatin1String(key), *value);
}
