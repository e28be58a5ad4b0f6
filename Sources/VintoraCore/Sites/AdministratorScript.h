#pragma once

#include "VintoraCore/Support/ConfigText.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The pieces of the one script that a save, restart or hosts reset runs with administrator rights when the root
// helper cannot do the work. Each piece is one line of shell; the script is the pieces joined with "; ".
namespace AdministratorScript {

// Printed by a wrapped restart that failed, followed by what the command said.
inline constexpr auto restartFailureMarker = "VINTORA_RESTART_FAILED:";

// Copies `path` to "<path>-bak-<stamp of moment>" and keeps the five newest copies, by modification time.
QString backupCommand(const QString& path, const QDateTime& moment = QDateTime::currentDateTime());

// Installs `content` at `path`, owned by `owner` with mode 644: written to a new file beside the target, so that the
// final move replaces it at once. Ends the script when any step fails.
QString installFileCommand(const QByteArray& content, const QString& path, const QString& owner);
// The same for a text, encoded in `encoding`, or in UTF-8 when the encoding cannot hold it.
QString installFileCommand(const QString& text, const QString& path, const QString& owner,
                           ConfigText::Encoding encoding);

// Runs `command` with its output captured, and when it fails prints the marker and that output on one line of its
// own; the line itself always succeeds, so that the script goes on and the prompt reports nothing.
QString wrappedRestart(const QString& command);

// What a wrapped restart printed after the marker, trimmed, or "no output"; nothing when the marker is absent.
std::optional<QString> restartFailure(const QString& scriptOutput);

} // namespace AdministratorScript
