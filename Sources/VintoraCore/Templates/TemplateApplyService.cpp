/*
 * Surrounds the applying of a template to a site: unsupportedReason says whether it can be done,
 * preview plans it, and commit afterwards saves what the report changed. The preview gets its
 * knowledge of the machine partly through PreviewFacts, a set of functions asked while planning,
 * and partly from the file system. From the planned changes it derives what the user should be
 * warned about. By the time commit runs the files, database and environment are already in place,
 * so its failures are worded as a save to repeat and not as an undo.
 */
#include "VintoraCore/Templates/TemplateApplyService.h"

#include "VintoraCore/Apache/VhostRenderer.h"
#include "VintoraCore/Databases/MariaDBAccounts.h"
#include "VintoraCore/Records/EnvironmentStore.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Templates/ProjectFiles.h"
#include "VintoraCore/Templates/TemplateError.h"

#include <QFileInfo>

#include <memory>

#include <sys/stat.h>

namespace TemplateApplyService {
namespace {

using Kind = PlannedChange::Kind;

bool hasKind(const QList<PlannedChange>& changes, std::initializer_list<Kind> kinds)
{
    return std::any_of(changes.begin(), changes.end(), [&](const PlannedChange& change) {
        return std::find(kinds.begin(), kinds.end(), change.kind) != kinds.end();
    });
}

// Three answers: nothing when the path does not exist, true for a folder that counts as empty,
// false for everything else. A file and a folder that cannot be listed are both false, so an
// unreadable folder is never planned for as if it were empty.
std::optional<bool> folderIsEmpty(const QString& path)
{
    const QFileInfo entry(path);
    if (!entry.exists())
        return std::nullopt;
    if (!entry.isDir())
        return false;
    const auto names = ProjectFiles::listing(path);
    return names && ProjectFiles::isEmptyFolderListing(*names);
}

template <typename Value>
Value orEmpty(const std::function<Value()>& ask)
{
    try {
        // Only Error is turned into an empty value; an exception of another type still leaves the
        // preview.
        return ask();
    } catch (const Error&) {
        return {}; // the preview plans as if there were none; the apply asks again and fails if it must
    }
}

} // namespace

std::optional<QString> Preview::modPHPWarning() const
{
    if (!switchesFromModPHP)
        return std::nullopt;
    const QString& version = *switchesFromModPHP;
    return "Switches this site from the Apache PHP module (mod_php) to PHP-FPM " + version
           + ": it will run on its own PHP " + version
           + " pool, not the PHP Apache loads. Existing files are not overwritten.";
}

bool Preview::needsConfirmation() const
{
    // Asks when the plan installs or downloads something, or when the site would lose its present
    // PHP setup; other planned changes do not ask by themselves.
    return installsOrScaffolds() || replacedEnvironment || switchesFromModPHP;
}

bool Preview::installsOrScaffolds() const
{
    return hasKind(changes, {Kind::brewInstall, Kind::runScaffold});
}

// The database is captured by reference, so it must outlive the returned facts. Nothing is looked
// up here: each function does its work when called, and asking again gives the state at that
// moment.
PreviewFacts PreviewFacts::live(TemplateDatabase& database)
{
    return {
        .siteExists =
            [](const QString& site) {
                const QList<Domain> saved = ConfigFileManager::shared().parseDomains();
                return std::any_of(saved.begin(), saved.end(), [&](const Domain& each) { return each.name == site; });
            },
        .existingEnvironment =
            [](const QString& site) {
                // Reloading first keeps the answer from resting on an environment loaded earlier.
                EnvironmentStore::shared().reload();
                return EnvironmentStore::shared().environment(site);
            },
        .installedFormulae = [] { return BrewManager::shared().installedFormulae(); },
        .databaseNames = [&database] { return database.names(); },
        .databasePrefix = [] { return MariaDBAccounts::currentDatabasePrefix(); },
    };
}

CommitError::CommitError(Kind kind, const QString& message)
    : Error(message)
    , m_kind(kind)
{
}

CommitError CommitError::siteRemoved(const QString& name)
{
    return {Kind::siteRemoved, "The site '" + name
                                   + "' was removed meanwhile. The template was applied (files, database and PHP "
                                     "environment are kept), nothing was saved."};
}

CommitError CommitError::saveFailed(const QString& description, const std::optional<QString>& newDocroot)
{
    QString message = "The template was applied: its files, database and PHP environment are kept and were not "
                      "rolled back. Updating the site's Apache configuration failed: "
                      + description
                      + " Save the site once from the app (Edit, then Save Changes) or run `vnta php <site> "
                        "<version>` to retry.";
    // A save that failed stored the new document root nowhere, and a plain retry would serve the project folder.
    if (newDocroot)
        message += " The site's folder must be " + *newDocroot + "; set it in Edit if it is not.";
    return {Kind::saveFailed, message};
}

std::optional<QString> unsupportedReason(const SiteTemplate& siteTemplate, bool isOffloaded,
                                         const AppConfiguration& config, const std::optional<QString>& brewPrefix)
{
    // The offloaded site is tested first, so it is refused whatever the template needs. A template
    // without PHP gets past the second test on any Apache.
    if (isOffloaded)
        return TemplateError::offloadedSite().message();
    if (siteTemplate.usesPHP() && !VhostSettings::supportsFPM(config, brewPrefix))
        return QStringLiteral("This template needs per-site PHP, which needs Homebrew Apache; this setup (system "
                              "Apache, MAMP, XAMPP or a custom path) is not supported.");
    return std::nullopt;
}

Preview preview(const SiteTemplate& siteTemplate, const Domain& site, const TemplateOptions& options, bool isNewSite,
                const QList<PHPVersion>& phpCatalog, const PreviewFacts& facts)
{
    Domain resolved = site;
    // The plan and the returned preview both use the resolved path. A path that resolveProject
    // refuses throws here, before any fact is asked for.
    resolved.path = ProjectFiles::resolveProject(site.path).path();
    const auto existing = facts.existingEnvironment(site.name);
    const QSet<QString> installed = orEmpty(facts.installedFormulae);
    // The server is asked for its databases only when the template needs one, so a plain template
    // can be previewed without it.
    const QSet<QString> databases = siteTemplate.needsDatabase ? orEmpty(facts.databaseNames) : QSet<QString>();

    const QList<PlannedChange> changes =
        TemplatePlanner::plan(siteTemplate, resolved, options,
                              {
                                  .installed = installed,
                                  .isOffloaded = false,
                                  .fileExists = [](const QString& path) { return QFileInfo::exists(path); },
                                  .isDirectoryEmpty = folderIsEmpty,
                                  .databaseExists = [&](const QString& name) { return databases.contains(name); },
                                  .phpCatalog = phpCatalog,
                                  .nginxProblems = {},
                                  .existingEnvironment = existing,
                                  .databasePrefix = facts.databasePrefix(),
                              });
    // A new site is not looked up at all: it has no earlier PHP to switch from, so it can never
    // give the mod_php warning.
    const bool saved = !isNewSite && facts.siteExists(site.name);
    return {resolved, changes, replacedEnvironment(changes, existing), switchesFromModPHP(changes, existing, saved)};
}

// Gives back the old environment, the one about to be lost, and not its successor. A planned
// environment equal to the present one replaces nothing.
std::optional<SiteEnvironment> replacedEnvironment(const QList<PlannedChange>& changes,
                                                   const std::optional<SiteEnvironment>& existing)
{
    if (!existing)
        return std::nullopt;
    const bool replaces = std::any_of(changes.begin(), changes.end(), [&](const PlannedChange& change) {
        return change.kind == Kind::setEnvironment && change.environment != *existing;
    });
    return replaces ? existing : std::nullopt;
}

std::optional<QString> switchesFromModPHP(const QList<PlannedChange>& changes,
                                          const std::optional<SiteEnvironment>& existing, bool siteExists)
{
    // A saved site without an environment of its own is taken to run on Apache's PHP module. Since
    // this needs no existing environment and replacedEnvironment needs one, a preview never
    // carries both.
    if (!siteExists || existing)
        return std::nullopt;
    const auto environment = std::find_if(changes.begin(), changes.end(), [](const PlannedChange& change) {
        return change.kind == Kind::setEnvironment;
    });
    if (environment == changes.end())
        return std::nullopt;
    return environment->environment.phpVersion;
}

bool needsSave(const TemplateReport& report, const SiteTemplate& siteTemplate)
{
    // A template without PHP that leaves the document root alone changes nothing in the site's
    // configuration, so there is nothing to save.
    return report.newDocroot || siteTemplate.usesPHP();
}

CommitOutcome commit(SiteFiles& files, const TemplateReport& report, const SiteTemplate& siteTemplate,
                     const QString& siteName)
{
    if (!needsSave(report, siteTemplate))
        return {};
    // Shared by pointer because the lambda may be copied on its way through SiteRoad::run; a plain
    // captured bool would be set in the copy and never be seen here. The name and document root
    // are captured by value for the same independence.
    auto removed = std::make_shared<bool>(false);
    const std::optional<QString> newDocroot = report.newDocroot;
    const SiteChange pointing{.apply = [removed, siteName, newDocroot](QList<Domain> sites) {
        // The site is looked up by name in the list handed in at save time, since it may have been
        // removed while the template was being applied.
        Domain* const site = findSite(sites, siteName);
        if (!site) {
            *removed = true;
            throw SiteRefused(CommitError::siteRemoved(siteName).message());
        }
        // Without a new document root the list goes back unchanged, but the run still takes place
        // for a template that uses PHP.
        if (newDocroot)
            site->path = *newDocroot;
        return sites;
    }};
    CommitOutcome outcome{.needed = true, .save = SiteRoad::run(files, pointing)};
    // The removal is tested first, so that a refusal which also shows up in save.failure is not
    // worded as a failed save with advice to retry on a site that is gone. With neither, failure
    // stays empty and the commit has succeeded.
    if (*removed)
        outcome.failure = CommitError::siteRemoved(siteName);
    else if (outcome.save.failure)
        outcome.failure = CommitError::saveFailed(*outcome.save.failure, newDocroot);
    return outcome;
}

} // namespace TemplateApplyService
