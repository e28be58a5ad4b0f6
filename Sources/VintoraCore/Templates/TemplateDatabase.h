#pragma once

#include "VintoraCore/Support/CommandRunning.h"

#include <QSet>
#include <QString>

#include <optional>

class MySQLClient;

// The template code's only way to the database server: always the local server, never a drive's. A name that is no
// valid identifier throws `TemplateError::databaseNameInvalid` before anything runs; a failing client throws its
// `CommandFailed`.
class TemplateDatabase {
public:
    virtual ~TemplateDatabase() = default;

    // Every database the server lists for this account, its system schemas included.
    virtual QSet<QString> names() = 0;
    virtual bool exists(const QString& name) = 0;
    // Base tables only, views not counted; 0 for a database that does not exist.
    virtual qint64 tableCount(const QString& name) = 0;
    // Creates the database, and throws when one of that name exists already: an existing database is never taken
    // over, so an undo recorded after this returns can only drop what it made.
    virtual void createExclusive(const QString& name) = 0;
    // Dropping a database that does not exist succeeds.
    virtual void drop(const QString& name) = 0;
    // The account the client logs in as; nothing when it cannot tell. Never throws.
    virtual std::optional<QString> currentUser() = 0;
};

// The live server through the `mysql` client, logged in as the Mac account by the server's socket authentication.
class LiveTemplateDatabase final : public TemplateDatabase {
public:
    // Both must outlive it.
    explicit LiveTemplateDatabase(CommandRunning& runner = ShellRunner::shared());
    LiveTemplateDatabase(CommandRunning& runner, const MySQLClient& client);

    QSet<QString> names() override;
    bool exists(const QString& name) override;
    qint64 tableCount(const QString& name) override;
    void createExclusive(const QString& name) override;
    void drop(const QString& name) override;
    std::optional<QString> currentUser() override;

private:
    CommandRunning& m_runner;
    const MySQLClient& m_client;
};
