#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include <sys/types.h>

// What the kernel tells about the processes of this machine. Nothing here throws: a process that has gone, or that
// this account may not look at, simply has no answer.

// The ids of every process whose command name is `name`, in the kernel's order. The command name is what `ps -o
// comm=` shows: the last part of the path the program was started by, cut by the kernel to 16 bytes on a Mac and
// 15 on Linux. An unreadable table gives an empty list.
QList<pid_t> processIDs(const QString& name);

// The path of the program that `pid` runs. On a Mac the kernel's own record; on Linux the first word of its command
// line, which is the link name it was started through (`/opt/homebrew/bin/httpd`), where the kernel's executable
// link would name the file behind it, and which a process of another account still shows.
std::optional<QString> programPath(pid_t pid);

// When `pid` started, to the millisecond (on Linux to the kernel's clock tick, 10 ms).
std::optional<QDateTime> processStartTime(pid_t pid);

// The working folder of `pid`, when this account may read it.
std::optional<QString> processWorkingFolder(pid_t pid);
