#pragma once

#include "VintoraCore/Help/CLIHelp.h"

#include <QList>
#include <QString>

#include <optional>

// A row of the help window. Two groups hold an entry of the same name ("import" imports a site and a database),
// so a row is known by its group and its name together.
struct CommandHelpKey {
    QString group;
    QString name;

    bool operator==(const CommandHelpKey&) const = default;
};

// The groups and entries whose name, summary or whole help holds `query`, trimmed of spaces and tabs and in any
// case; every group and entry for an empty query. A group left without entries is dropped.
QList<CLIHelp::Group> filteredHelp(const QList<CLIHelp::Group>& groups, const QString& query);

// The entry of `key` in the whole catalogue, whatever the filter shows.
std::optional<CommandHelp> helpEntry(const QList<CLIHelp::Group>& groups, const CommandHelpKey& key);

// The first row of the catalogue; nothing for an empty one.
std::optional<CommandHelpKey> firstHelpKey(const QList<CLIHelp::Group>& groups);
