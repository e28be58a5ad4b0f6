#pragma once

#include "VintoraCore/Records/PHPCatalog.h"
#include "VintoraCore/Support/CommandRunning.h"
#include "VintoraCore/Templates/SiteTemplate.h"
#include "VintoraCore/Templates/TemplatePlanner.h"
#include "VintoraCore/Templates/TemplateReport.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Telling a freshly installed project where its database and the mail catcher are. Every setting points at the
// local server on this Mac, through /tmp/mysql.sock or "localhost", with the database user and an empty password:
// the server knows the account by its socket connection.
namespace FrameworkSettings {

enum class Framework { wordPress, laravel, drupal, symfony, codeIgniter, joomla, other };

Framework framework(const Scaffold& scaffold);

using Pairs = QList<std::pair<QString, QString>>;

// Sets each key in `file` (".env" or ".env.local", directly in `root`), in place of its first line, active or
// commented out, else at the end; a missing file is made with mode 0600. Never follows a link.
void setEnvValues(const QString& root, const QString& file, const Pairs& pairs);

// Writes the framework's database settings for `database` and `user`, recording what it created, skipped and
// advises in `report`, and an undo in `ledger` for every file it made. `docroot` is relative to `root`.
void writeDatabaseConfig(Framework framework, const QString& database, const QString& user, const QString& root,
                         const QString& docroot, TemplateReport& report, QList<Undo>& ledger, CommandRunning& runner);

// The mail catcher's settings of a framework that keeps them in an env file.
struct MailSettings {
    QString file;
    Pairs pairs;
    QString created;
};
std::optional<MailSettings> mailSettings(Framework framework);

// The catalog entry of the PHP version the plan's first environment sets; nothing when it sets none.
std::optional<PHPVersion> phpFormula(const QList<PlannedChange>& changes, const QList<PHPVersion>& catalog);

} // namespace FrameworkSettings
