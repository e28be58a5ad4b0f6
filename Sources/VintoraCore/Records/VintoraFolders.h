#pragma once

#include <QDir>
#include <QString>

// Where the core keeps its per-user state: ~/.config/vintora, and the files in it.
inline QString vintoraConfigFolder(const QString& home = QDir::homePath())
{
    return home + QStringLiteral("/.config/vintora");
}

inline QString vintoraConfigFile(const QString& name, const QString& home = QDir::homePath())
{
    return vintoraConfigFolder(home) + u'/' + name;
}
