#pragma once

#include <QString>
#include <QStringList>

// The help of one `vnta` command, as the tool prints it and the app's help window shows it.
struct CommandHelp {
    // The command word typed after `vnta`, such as "rename-folder".
    QString name;
    // One or more lines, each starting with "vnta " and the command word.
    QStringList usage;
    // One sentence, shown in the overview and as the first line of the entry.
    QString summary;
    // Free lines of explanation. A line that describes an option starts with the option and lines its text up with
    // the other options' by spaces.
    QStringList details;
    // Complete command lines.
    QStringList examples;

    bool operator==(const CommandHelp&) const = default;
};
