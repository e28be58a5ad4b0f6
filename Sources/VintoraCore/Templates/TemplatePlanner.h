#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/PHPCatalog.h"
#include "VintoraCore/Records/SiteEnvironment.h"
#include "VintoraCore/Templates/SiteTemplate.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The user's choices for one apply. Only `pro` mode reads the PHP version, ini settings, database name and server.
struct TemplateOptions {
    std::optional<QString> phpVersion;
    QMap<QString, QString> iniOverrides;
    std::optional<QString> databaseName;
    SiteEnvironment::Mode mode = SiteEnvironment::Mode::easy;
    SiteEnvironment::Server server = SiteEnvironment::Server::apache;

    bool operator==(const TemplateOptions&) const = default;

    bool isNginx() const { return mode == SiteEnvironment::Mode::pro && server == SiteEnvironment::Server::nginx; }
};

// One step of a template plan.
struct PlannedChange {
    enum class Kind {
        brewInstall,
        createFolder,
        writeFile,
        skipExistingFile,
        createDatabase,
        runScaffold,
        setEnvironment,
        setDocroot,
        note,
        configureMail,
    };

    Kind kind = Kind::note;
    // The formula, folder, relative file path, database name or note text.
    QString text;
    Scaffold scaffold;
    SiteEnvironment environment;

    static PlannedChange brewInstall(const QString& formula) { return {.kind = Kind::brewInstall, .text = formula}; }
    static PlannedChange createFolder(const QString& path) { return {.kind = Kind::createFolder, .text = path}; }
    static PlannedChange writeFile(const QString& path) { return {.kind = Kind::writeFile, .text = path}; }
    static PlannedChange skipExistingFile(const QString& path)
    {
        return {.kind = Kind::skipExistingFile, .text = path};
    }
    static PlannedChange createDatabase(const QString& name) { return {.kind = Kind::createDatabase, .text = name}; }
    static PlannedChange runScaffold(const Scaffold& scaffold)
    {
        return {.kind = Kind::runScaffold, .scaffold = scaffold};
    }
    static PlannedChange setEnvironment(const SiteEnvironment& environment)
    {
        return {.kind = Kind::setEnvironment, .environment = environment};
    }
    static PlannedChange setDocroot(const QString& path) { return {.kind = Kind::setDocroot, .text = path}; }
    static PlannedChange note(const QString& text) { return {.kind = Kind::note, .text = text}; }
    static PlannedChange configureMail() { return {.kind = Kind::configureMail}; }

    bool operator==(const PlannedChange&) const = default;

    // The one line that shows the change in the preview, the progress list and a failure.
    QString title() const;
};

// What the planner knows of the machine. The functions are called only while planning: `databaseExists` as often as
// the database name needs, then `isDirectoryEmpty` once for the site folder, then `fileExists` once per starter
// file and, for nginx, once for the folder's .htaccess.
struct PlanningFacts {
    // Installed formulae by their short names.
    QSet<QString> installed;
    bool isOffloaded = false;
    std::function<bool(const QString& path)> fileExists;
    // Nothing when nothing is at the path; true for a folder that holds nothing but ".DS_Store".
    std::function<std::optional<bool>(const QString& path)> isDirectoryEmpty;
    std::function<bool(const QString& name)> databaseExists;
    QList<PHPVersion> phpCatalog;
    // Why nginx cannot serve sites yet; empty when it can.
    QStringList nginxProblems;
    std::optional<SiteEnvironment> existingEnvironment;
    // The prefix this account's database names must have; empty when any name will do.
    QString databasePrefix;
};

// What applying a template to a site would do, worked out without doing anything.
namespace TemplatePlanner {

// The changes in the order they are to be made. `site.path` is the real project folder already. Throws the
// `TemplateError` of the first refusal; nothing else.
QList<PlannedChange> plan(const SiteTemplate& siteTemplate, const Domain& site, const TemplateOptions& options,
                          const PlanningFacts& facts);

// The database name a site gets unless the user picks one: the prefix and the site name cleaned, at most 64 long.
QString databaseName(const QString& siteName, const QString& prefix);
// Every character other than a-z and 0-9 (capitals included) made "_".
QString sanitized(const QString& text);

} // namespace TemplatePlanner
