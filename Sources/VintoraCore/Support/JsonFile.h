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
