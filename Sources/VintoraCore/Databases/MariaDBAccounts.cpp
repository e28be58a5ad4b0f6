#include "VintoraCore/Databases/MariaDBAccounts.h"

#include "VintoraCore/Databases/LocalAccounts.h"
#include "VintoraCore/Databases/MySQLProxy.h"
#include "VintoraCore/Platform/MachineInfo.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Support/FileOwner.h"
#include "VintoraCore/Support/Quoting.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

namespace MariaDBAccounts {

namespace {

const QSet<QString> reservedNames{QStringLiteral("root"), QStringLiteral("mariadb.sys")};

bool isUsable(const QString& name)
{
    static const QRegularExpression shape(QStringLiteral("\\A[A-Za-z0-9_.-]{1,64}\\z"));
    return shape.match(name).hasMatch() && !reservedNames.contains(name);
}

QSet<QString> queryLines(CommandRunning& runner, const QString& client, const QString& sql)
{
    QSet<QString> lines;
    for (const QString& line : runner.run(client + QStringLiteral(" -N -e ") + shellQuoted(sql)).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.insert(trimmed);
    }
    return lines;
}

void runStatement(CommandRunning& runner, const QString& client, const QString& sql)
{
    runner.run(client + QStringLiteral(" -e ") + shellQuoted(sql));
}

QString localClient()
{
    const QString socket = MySQLProxy::localSocket();
    if (!QFileInfo::exists(socket) || MySQLProxy::isLeftover(socket, MachineInfo::bootTime()))
        return QStringLiteral("mysql");
    return QStringLiteral("mysql -S ") + shellQuoted(socket);
}

} // namespace

QString sanitized(const QString& name)
{
    QString result;
    for (const char32_t scalar : name.toLower().toUcs4()) {
        if ((scalar >= U'a' && scalar <= U'z') || (scalar >= U'0' && scalar <= U'9'))
            result.append(QChar(char16_t(scalar)));
        else
            result.append(u'_');
    }
    return result;
}

QString prefix(const QString& name)
{
    return sanitized(name) + QStringLiteral("__");
}

QString databasePrefix(const QString& me, const std::optional<QString>& homebrewOwner)
{
    if (!homebrewOwner || *homebrewOwner == me)
        return {};
    return prefix(me);
}

QString currentDatabasePrefix()
{
    return databasePrefix(accountName(::getuid()).value_or(QString()), BrewManager::shared().owner());
}

Plan plan(const QStringList& people, const QString& owner, const QSet<QString>& existingUsers,
          const QSet<QString>& databases)
{
    QStringList others = people;
    others.removeAll(owner);
    Plan result;
    for (const QString& person : others) {
        if (existingUsers.contains(person))
            continue;
        const QString own = prefix(person);
        const auto overlapping = std::ranges::find_if(others, [&](const QString& other) {
            const QString theirs = prefix(other);
            return other != person && (own.startsWith(theirs) || theirs.startsWith(own));
        });
        QStringList taken;
        for (const QString& database : databases)
            if (database.startsWith(own))
                taken.append(database);
        taken.sort();

        const QString lead = QStringLiteral("No database account for ") + person;
        if (!isUsable(person))
            result.skipped.append(lead + QStringLiteral(": the name cannot be used by the database server."));
        else if (overlapping != others.end())
            result.skipped.append(lead + QStringLiteral(": its database prefix ") + own
                                  + QStringLiteral(" overlaps the one for ") + *overlapping
                                  + QStringLiteral(", so one account could reach the other's databases."));
        else if (!taken.isEmpty())
            result.skipped.append(lead + QStringLiteral(": databases starting with ") + own
                                  + QStringLiteral(" already exist (") + taken.join(QStringLiteral(", "))
                                  + QStringLiteral("), and the account would get full access to them."));
        else
            result.create.append(person);
    }
    return result;
}

QStringList createStatements(const QString& name)
{
    // In a GRANT pattern "_" matches any one character; escaped, each matches only itself.
    const QString pattern = QString(prefix(name)).replace(u'_', QStringLiteral("\\_")) + u'%';
    return {
        QStringLiteral("CREATE USER IF NOT EXISTS '") + name
            + QStringLiteral("'@'localhost' IDENTIFIED VIA unix_socket"),
        QStringLiteral("GRANT ALL PRIVILEGES ON `") + pattern + QStringLiteral("`.* TO '") + name
            + QStringLiteral("'@'localhost'"),
    };
}

Report sync(const QString& me, const std::optional<QString>& homebrewOwner, const QStringList& people,
            const QString& client, CommandRunning& runner)
{
    if (!homebrewOwner || *homebrewOwner != me
        || std::ranges::all_of(people, [&](const QString& p) { return p == me; }))
        return {};

    QSet<QString> users;
    QSet<QString> databases;
    try {
        users = queryLines(runner, client, QStringLiteral("SELECT User FROM mysql.user WHERE Host='localhost'"));
        databases = queryLines(runner, client, QStringLiteral("SHOW DATABASES"));
    } catch (const Error& failure) {
        return {.created = {}, .skipped = {}, .error = failure.message()};
    }

    const Plan planned = plan(people, me, users, databases);
    Report report{.created = {}, .skipped = planned.skipped, .error = std::nullopt};
    for (const QString& name : planned.create) {
        const QStringList statements = createStatements(name);
        try {
            runStatement(runner, client, statements[0]);
        } catch (const Error& failure) {
            report.error = failure.message();
            return report;
        }
        try {
            runStatement(runner, client, statements[1]);
        } catch (const Error& failure) {
            ignoringFailure("the GRANT's failure is reported, and the account has no privileges", [&] {
                runStatement(runner, client, QStringLiteral("DROP USER '") + name + QStringLiteral("'@'localhost'"));
            });
            report.error = failure.message();
            return report;
        }
        report.created.append(name);
    }
    return report;
}

Report syncThisMac(CommandRunning& runner)
{
    const QStringList people = LocalAccounts::people();
    if (people.isEmpty())
        return {};
    return sync(accountName(::getuid()).value_or(QString()), BrewManager::shared().owner(), people, localClient(),
                runner);
}

} // namespace MariaDBAccounts
