#pragma once

#include <QString>

// Text placed into a shell command line: single-quoted, each embedded single quote written as '\''.
QString shellQuoted(const QString& value);

// Text placed into an AppleScript string literal: every backslash doubled and every double quote escaped.
QString appleScriptEscaped(const QString& value);

// Text placed into XML character data, such as a property list's <string>: "&", "<" and ">" as entities.
QString xmlEscaped(QString text);
