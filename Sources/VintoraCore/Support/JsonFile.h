#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The JSON files that Vintora keeps under ~/.config/vintora and that other programs of ours, and people, read too.
// They are written pretty-printed with keys in sorted order and slashes as they are ("/Users/a/Sites", never
// "\/Users"), so that a file diffs cleanly and the keys that we do not know survive a read and a write.

// The object or array in the file at `path`; nothing when there is no file. Throws `Error` naming the file when it
// cannot be read or is not JSON.
std::optional<QJsonValue> readJsonFile(const QString& path);

// The object in the file at `path`. Throws `Error` when there is none, it cannot be read or it holds anything else.
QJsonObject readJsonObject(const QString& path);

// `value` as the files hold it, ending in a line feed. Throws `Error` for a value that is no object or array.
QByteArray prettyJson(const QJsonValue& value);

// Replaces the file at `path` with `value` through `writeAtomically`, making its folder first when it is missing.
void writeJsonFile(const QString& path, const QJsonValue& value, std::optional<unsigned> permissions = {});

// Reads the text fields of a stored object, noting whether any of them had the wrong kind, so that a caller decodes
// a whole record and then refuses it at once.
struct JsonTextFields {
    const QJsonObject& object;
    bool failed = false;

    // A text that must be there.
    QString required(const char* key);
    // A text that may be absent or null.
    std::optional<QString> optional(const char* key);
};

// Stores `value` under `key` when there is one; an absent field is left out.
void insertIfPresent(QJsonObject& object, const char* key, const std::optional<QString>& value);
