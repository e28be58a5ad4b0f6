#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// How vnta speaks. Every message is one line on standard output, errors and usage lines included; only the
// warning of an unfinished folder rename goes to standard error.
void say(const QString& line);
// Writes `text` as it is, at once, past the buffered lines: the spinner's frames.
void writeStdout(const QString& text);
void warn(const QString& line);

// `text` followed by spaces up to `width` characters; never cut.
QString pad(const QString& text, qsizetype width);

// A plain-text table: each column as wide as its longest cell or header plus one space, unless `widths` fixes it,
// a line of hyphens under the header, and the last column unpadded.
QStringList tableLines(const QStringList& headers, const QList<QStringList>& rows, const QList<qsizetype>& widths = {});

// Spins "⠋ label" in place while `work` runs, when standard output is a terminal, and clears the line afterwards.
void withSpinner(const QString& label, const std::function<void()>& work);
