#pragma once

#include <QString>
#include <QStringList>

// The short note that tells a coding agent, in the instruction files it reads, what to do when database commands
// fail in a site kept on an external drive. The note is ours only while its marker is its first line; any other
// file of that name, or one the user has added to, belongs to a person and is never touched.
namespace AgentNotes {

inline const QStringList fileNames{QStringLiteral("AGENTS.md"), QStringLiteral("GEMINI.md")};
inline const QString marker = QStringLiteral("<!-- vintora:managed -->");

const QString& text();

// Gives `folder` the current note in both files where it may; the names of the files it wrote. Never throws.
QStringList write(const QString& folder);
// Both files exist in `folder`, whoever wrote them.
bool isHandled(const QString& folder);

} // namespace AgentNotes
