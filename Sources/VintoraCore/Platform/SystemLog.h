#pragma once

#include <QString>

#include <memory>

// Records in the system's log under a subsystem and a category, at the default level, with the message public (not
// redacted). On a Mac that is the unified log (`log show --predicate 'subsystem == "…"'`). On Linux, which has no
// such log for an account's programs, each record is a line "<UTC time, ISO 8601 with milliseconds> [<category>]
// <message>" appended to ~/Library/Logs/<subsystem>.log. Writing never fails the caller.
class SystemLog {
public:
    SystemLog(const QString& subsystem, const QString& category);
    ~SystemLog();
    SystemLog(const SystemLog&) = delete;
    SystemLog& operator=(const SystemLog&) = delete;

    // Safe to call from any thread.
    void write(const QString& message) const;

private:
    struct Sink;
    std::unique_ptr<Sink> m_sink;
};
