#pragma once

#include "VintoraCore/Support/CommandRunning.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Several accounts share the one MariaDB server that Homebrew installed. Only the Homebrew owner runs these
// statements; every other person gets a MariaDB account of their own name that logs in through `unix_socket` (the
// server trusts the connecting process's user) and holds all privileges on exactly the databases whose names begin
// with their prefix, "<sanitised login name>__". Accounts are only ever added.
namespace MariaDBAccounts {

struct Plan {
    QStringList create;
    // One complete message per refused person.
    QStringList skipped;
    bool operator==(const Plan&) const = default;
};

struct Report {
    QStringList created;
    QStringList skipped;
    std::optional<QString> error;
    bool operator==(const Report&) const = default;
};

// The name lower-cased, each character other than a-z and 0-9 made "_", then "__": "john.doe" is "john_doe__".
QString sanitized(const QString& name);
QString prefix(const QString& name);
// "" for the Homebrew owner, and when there is none; else `prefix(me)`.
QString databasePrefix(const QString& me, const std::optional<QString>& homebrewOwner);
QString currentDatabasePrefix();

Plan plan(const QStringList& people, const QString& owner, const QSet<QString>& existingUsers,
          const QSet<QString>& databases);
// CREATE USER, then GRANT on the prefix's databases.
QStringList createStatements(const QString& name);

// Runs the plan with `client` ("mysql", or one on the router's local socket). Never throws: a failure ends the run
// with `error` set, and a GRANT that failed takes back the account that this run just made.
Report sync(const QString& me, const std::optional<QString>& homebrewOwner, const QStringList& people,
            const QString& client, CommandRunning& runner);
// `sync` with this Mac's people, account, Homebrew owner and client.
Report syncThisMac(CommandRunning& runner);

} // namespace MariaDBAccounts
