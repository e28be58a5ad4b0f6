#include "vnta/Commands/SiteChanges.h"

#include "VintoraCore/Sites/SiteImport.h"
#include "VintoraCore/Support/Error.h"
#include "vnta/Commands/SiteLookup.h"
#include "vnta/Commands/Usage.h"
#include "vnta/Output.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString typedName(const QString& word)
{
    return word.trimmed().toLower();
}

// Relative to the folder the command runs in; "~" is left to the shell.
QString typedPath(const QString& word)
{
    return Domain::normalizedPath(QDir::cleanPath(QDir::current().absoluteFilePath(word)));
}

// The PHP version for a new site, when one is offered and Homebrew has it installed.
std::optional<QString> installedNewSitePHP(const SiteChanges& changes)
{
    return SiteImport::installedNewSitePHP(changes.newSitePHP(), changes.phpCatalog(), changes.isInstalled);
}

bool apacheLacksPHP(const SiteChanges& changes)
{
    const auto httpdConf = changes.httpdConf();
    return httpdConf && !changes.hasApacheModule(*httpdConf) && changes.supportsFPM();
}

} // namespace

namespace Commands {

int add(const Invocation& invocation, const SiteChanges& changes)
{
    if (invocation.count() != 4)
        return usage(Usage::add);
    const QString name = typedName(invocation.word(2));
    const QString path = typedPath(invocation.word(3));

    const auto lock = changes.lockSites();
    QList<Domain> sites = changes.sites();
    if (const auto problem = Domain::newSiteProblem(name, path, sites))
        return sayError(*problem);
    if (const auto clash = changes.clashProblem({name}, changes.unmanagedSites()))
        return sayError(*clash);
    if (!QFileInfo(path).isDir())
        return sayError("Path '" + path + "' does not exist or is not a directory.");
    warnAboutSpaces(path);

    Domain site;
    site.name = name;
    site.path = path;
    sites.append(site);
    say("Adding host '" + name + "' pointing to '" + path + "'...");

    bool storedEnvironment = false;
    if (const auto version = installedNewSitePHP(changes)) {
        changes.environments->set({.phpVersion = *version}, name);
        storedEnvironment = true;
        say("Using PHP " + *version + ".");
    } else if (apacheLacksPHP(changes)) {
        say("Warning: Apache has no PHP module, so .php files would be sent as source code. Run `vnta php " + name
            + " <version>`.");
    }

    try {
        changes.save(sites, false);
    } catch (...) {
        // A save can fail after the site was written (Apache refused the restart, say); the site then stays and
        // needs its PHP, so the environment goes only with a site that did not make it into the list.
        if (storedEnvironment && !Commands::isListed(changes.sites(), name))
            changes.environments->remove(name);
        throw;
    }
    say("Done.");
    return 0;
}

int importSites(const Invocation& invocation, const SiteChanges& changes)
{
    if (invocation.count() < 3)
        return usage(Usage::import);
    const QList<ExistingSite> unmanaged = changes.unmanagedSites();

    QList<ExistingSite> chosen;
    for (const QString& word : invocation.words.mid(2)) {
        const QString name = typedName(word);
        const auto found = std::ranges::find_if(unmanaged, [&](const ExistingSite& site) { return site.name == name; });
        if (found == unmanaged.end())
            return sayError(name + " is not a site Vintora can see outside its own list. Run vnta list --unmanaged.");
        if (std::ranges::none_of(chosen, [&](const ExistingSite& site) { return site.name == name; }))
            chosen.append(*found);
    }

    QList<Domain> created;
    {
        const auto lock = changes.lockSites();
        created = changes.importSites(chosen, changes.sites(),
                                      [&](const QList<Domain>& sites) { changes.save(sites, false); });
    }
    for (const Domain& site : created)
        say("Imported " + site.name + "  ->  " + site.path);
    say("The original lines are commented out with #VN-IMPORTED; a backup of each file is next to it.");
    return 0;
}

int remove(const Invocation& invocation, const SiteChanges& changes)
{
    const bool dropDatabase = invocation.count() == 4 && invocation.word(3) == u"--drop-database";
    if (invocation.count() != 3 && !dropDatabase)
        return usage(Usage::remove);
    const QString name = invocation.word(2);

    {
        const auto lock = changes.lockSites();
        QList<Domain> sites = changes.sites();
        const auto site = Commands::siteNamed(sites, name);
        if (!site)
            return Commands::hostNotFound(name);
        if (changes.offloads().contains(name))
            return sayError("'" + name + "' is offloaded to an external drive. Run 'vnta restore-site " + name
                            + "' first.");

        const auto database = changes.removableDatabase(*site, sites);
        if (dropDatabase) {
            if (!database)
                return sayError("no database to drop for '" + name
                                + "' (none detected, not on the local server, missing, or shared with another site). "
                                  "Run without --drop-database.");
            QString dump;
            try {
                dump = changes.dumpAndDrop(*site, *database);
            } catch (const Error& failure) {
                return sayError(failure.message() + " '" + name + "' was not removed.");
            }
            say("Dumped '" + *database + "' to " + dump + " and dropped it.");
        } else if (database) {
            say("Note: database '" + *database + "' is kept. Use --drop-database to dump and drop it.");
        }

        sites.removeIf([&](const Domain& listed) { return listed.id == site->id; });
        say("Removing host '" + name + "'...");
        changes.save(sites, true);
    }
    if (changes.deleteMail(name))
        say("Deleted its Mailpit messages.");
    say("Done.");
    return 0;
}

bool asksForDatabaseImport(const Invocation& invocation, const std::function<QList<ExistingSite>()>& unmanaged)
{
    if (invocation.count() != 4)
        return false;
    const QString file = invocation.word(3);
    if (!file.endsWith(u".sql", Qt::CaseInsensitive) && !file.endsWith(u".sql.gz", Qt::CaseInsensitive))
        return false;
    const QString asSiteName = typedName(file);
    return std::ranges::none_of(unmanaged(), [&](const ExistingSite& site) { return site.name == asSiteName; });
}

} // namespace Commands
