/*
 * Builds the changes that SiteRoad::run makes to the site list, and turns what came of them into
 * outcomes. In a SiteChange, `apply` checks the list and returns the new one or throws
 * SiteRefused, `stage` writes what is stored beside the list, and `settle` looks at the
 * SaveOutcome to finish or undo that. These steps share results through captured shared pointers,
 * which the operation reads once the run is over. Adding, editing and HTTPS hand the change back
 * for the caller to run, while removal, PHP and server changes run it themselves. Pinning uses no
 * SiteChange and takes the site lock directly.
 */
#include "VintoraCore/Sites/SiteOperations.h"

#include "VintoraCore/Apache/ExistingSites.h"
#include "VintoraCore/Mail/MailpitManager.h"
#include "VintoraCore/PHP/FPMError.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Records/OffloadRecordStore.h"
#include "VintoraCore/Records/PinnedSites.h"
#include "VintoraCore/Sites/LiveDatabaseDump.h"
#include "VintoraCore/Support/BrewManager.h"

#include <algorithm>
#include <memory>

namespace {

// Whether the save that failed with `error` had written the site configuration first.
bool wroteFiles(const std::exception_ptr& error)
{
    // An exception_ptr shows its exception only by being thrown again. Without an error there is
    // nothing to look at, and the answer is false.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return configWasWritten(failure);
    }
    return false;
}

QString notFound(const QString& name)
{
    return "Host '" + name + "' not found.";
}

// The site listed under `name`; refused when there is none.
Domain* listed(QList<Domain>& sites, const QString& name)
{
    // The pointer leads into the caller's list, so writing through it changes that list; it must
    // not be used after the list grows or shrinks.
    Domain* const site = findSite(sites, name);
    if (!site)
        throw SiteRefused(notFound(name));
    return site;
}

QList<Domain> othersThan(const QList<Domain>& sites, const QString& name)
{
    QList<Domain> others;
    for (const Domain& site : sites)
        if (site.name != name)
            others.append(site);
    return others;
}

// The fields that the edit changed, on the site as listed now.
Domain withEdit(Domain listed, const SiteOperations::Edit& edit)
{
    // The differences are taken between the two sides of the edit, not against the listed site. If
    // the user only turned HTTPS on while another program moved the folder, the paths in `from`
    // and `to` are equal and the moved folder stays. Fields other than these four, the pin for
    // one, are not taken from the edit.
    const Domain& from = edit.original;
    const Domain& to = edit.edited;
    if (to.name != from.name)
        listed.name = to.name;
    if (to.path != from.path)
        listed.path = to.path;
    if (to.sslEnabled != from.sslEnabled)
        listed.sslEnabled = to.sslEnabled;
    if (to.aliases != from.aliases)
        listed.aliases = to.aliases;
    return listed;
}

// Without the old environment stored first, a second save would only install the new one again.
SiteOperations::PutBack putBack(SiteFiles& files, const SaveOutcome& saved, EnvironmentStore& environments,
                                const QString& name, const std::optional<SiteEnvironment>& old)
{
    try {
        // No old value means that the site had no environment before the change, so putting it
        // back means removing the entry.
        if (old)
            environments.set(*old, name);
        else
            environments.remove(name);
    } catch (const std::exception& failure) {
        return {.failure = messageOf(failure)};
    }
    // When the failed save wrote no configuration, the stored environment was all there was to
    // undo, and both fields of the answer stay at their defaults.
    if (!wroteFiles(saved.error))
        return {};
    try {
        // Saves through `files` directly, as this already runs inside the `settle` of a SiteRoad
        // run.
        files.save(saved.sites, {.restart = true});
    } catch (const std::exception& failure) {
        return {.failure = messageOf(failure)};
    }
    return {.savedAgain = true};
}

struct EnvironmentSave {
    SaveOutcome save;
    SiteOperations::PutBack putBack;

    // The save neither stood nor was refused.
    bool failed() const { return !save.saved && !save.refused; }
};

// A change of one site's stored environment with the list: `change` checks the list, keeps the site's environment
// before it in `old` and stages the new one; a failed save puts the old one back.
EnvironmentSave savingEnvironment(SiteFiles& files, SiteChange change, EnvironmentStore& environments,
                                  const QString& name, const std::shared_ptr<std::optional<SiteEnvironment>>& old)
{
    // Shared, because `settle` fills it in during the run and the result is read from here
    // afterwards.
    auto back = std::make_shared<SiteOperations::PutBack>();
    // `old` is captured as a pointer since it is still empty now: `apply` fills it in later,
    // during the run. The references to `files` and `environments` need to last only until the run
    // below returns. Any `settle` that the caller had set is replaced.
    change.settle = [back, old, name, &files, &environments](const SaveOutcome& saved) {
        if (!saved.saved)
            *back = putBack(files, saved, environments, name, *old);
    };
    SaveOutcome saved = SiteRoad::run(files, change);
    return {.save = std::move(saved), .putBack = *back};
}

} // namespace

namespace SiteOperations {

AddServices AddServices::live()
{
    // Only `clash` is set here. Unless the caller fills in the other two, each folder passes and
    // an environment given with the site is not stored.
    return {.clash = [](const QString& name) {
        return ExistingSites::clashProblem(
            {name}, ExistingSites::current(ConfigStore::shared().config(), BrewManager::shared().prefix()));
    }};
}

SiteChange add(const NewSite& site, const AddServices& services)
{
    const Domain added = site.site;
    SiteChange change{.apply = [added, services](QList<Domain> sites) {
        // The first check that finds a problem gives the reason shown. All three come before the
        // append, so the list is searched without the new site in it.
        if (const auto problem = Domain::newSiteProblem(added.name, added.path, sites))
            throw SiteRefused(*problem);
        if (const auto clash = services.clash(added.name))
            throw SiteRefused(*clash);
        if (const auto problem = services.folderProblem(added.path))
            throw SiteRefused(*problem);
        sites.append(added);
        return sites;
    }};
    if (!site.environment || !services.environments)
        return change;
    EnvironmentStore* store = services.environments;
    // The store is captured as a plain pointer and used only when the returned change runs, so it
    // must outlive that change.
    change.stage = [store, environment = *site.environment, name = added.name] { store->set(environment, name); };
    // A save can fail after the site was written (Apache refused the restart, say); the site then stays and needs
    // its PHP, so the environment goes only with a site that did not make it into the list.
    change.settle = [store, name = added.name](const SaveOutcome& saved) {
        if (!siteNamed(saved.sites, name))
            store->remove(name);
    };
    return change;
}

RemoveServices RemoveServices::live()
{
    return {.offloads =
                [] {
                    // Refreshed on each call, so that the records are those at the time of the
                    // removal and not those from when the services were built.
                    OffloadRecordStore::shared().refresh();
                    return OffloadRecordStore::shared().records();
                },
            .unreadableRecords = [] { return OffloadRecords::unreadable(); },
            .removableDatabase =
                [](const Domain& site, const QList<Domain>& among) {
                    return liveDatabaseDump().removableDatabase(site, among);
                },
            .dumpAndDrop = [](const Domain& site,
                              const QString& database) { return liveDatabaseDump().dumpAndDrop(site, database); },
            .setPinned = [](const QString& site, bool pinned) { PinnedSites::shared().set(site, pinned); },
            .deleteMail = [](const QString& site) { return MailpitManager::shared().deleteMessages(site); }};
}

RemoveOutcome RemoveOutcome::closedBeforeSaving()
{
    // The kind must be set here, because its default is `removed`.
    return {.kind = Kind::saveFailed, .save = SaveOutcome::closedBeforeSaving()};
}

// The outcome starts as `removed` and stays so unless something changes it. Each refusal in
// `apply` therefore sets its kind before it throws; without that, a refused removal would be
// reported as done.
RemoveOutcome remove(SiteFiles& files, const Removal& removal, const RemoveServices& services)
{
    // Filled in under the lock, by the change as it reads the list.
    auto outcome = std::make_shared<RemoveOutcome>();
    const QString name = removal.name;
    const SiteChange change{
        .apply =
            [outcome, removal, services](QList<Domain> sites) {
                const std::optional<Domain> site = siteNamed(sites, removal.name);
                if (!site) {
                    outcome->kind = RemoveOutcome::Kind::notListed;
                    throw SiteRefused(notFound(removal.name));
                }
                // Asked before the offload records are searched: a lookup in records that could
                // not be read would find no site and let an offloaded one go.
                if (const auto unreadable = services.unreadableRecords()) {
                    outcome->kind = RemoveOutcome::Kind::recordsUnreadable;
                    outcome->heldBy = unreadable;
                    throw SiteRefused(*unreadable);
                }
                if (services.offloads().contains(removal.name)) {
                    outcome->kind = RemoveOutcome::Kind::offloaded;
                    throw SiteRefused(removal.name + " is offloaded to an external drive.");
                }
                // Looked up even when no drop is asked for, so that the front end can name the
                // database that stays.
                outcome->database = services.removableDatabase(*site, sites);
                if (removal.dropDatabase) {
                    if (!outcome->database) {
                        outcome->kind = RemoveOutcome::Kind::noDatabase;
                        throw SiteRefused("No database to drop for " + removal.name + ".");
                    }
                    // The drop comes after all the other checks, since it is the one step here
                    // that cannot be taken back by refusing. It still comes before the save, so a
                    // failed dump keeps the site listed; if the save itself fails later, `dump`
                    // already holds the path of the dump file.
                    try {
                        outcome->dump = services.dumpAndDrop(*site, *outcome->database);
                    } catch (const std::exception& failure) {
                        outcome->kind = RemoveOutcome::Kind::dropFailed;
                        outcome->dropFailure = messageOf(failure);
                        // Thrown again as a refusal, so that the test after the run leaves
                        // `dropFailed` in place and does not turn it into `saveFailed`.
                        throw SiteRefused(*outcome->dropFailure);
                    }
                }
                sites.removeOne(*site);
                return sites;
            },
        .authoritative = true,
        .settle =
            [outcome, name, services](const SaveOutcome& saved) {
                // The list read back decides, not `saved.saved`. If the site was written out of
                // the list and only a later step of the save failed, its pin and mail still go,
                // although the outcome says `saveFailed`.
                if (siteNamed(saved.sites, name))
                    return;
                services.setPinned(name, false);
                outcome->mailDeleted = services.deleteMail(name);
            },
    };
    SaveOutcome saved = SiteRoad::run(files, change);
    // A refused run keeps the kind that `apply` gave it. This has to be read before `saved` is
    // moved from below.
    if (!saved.saved && !saved.refused)
        outcome->kind = RemoveOutcome::Kind::saveFailed;
    outcome->save = std::move(saved);
    return *outcome;
}

PHPOutcome changePHP(SiteFiles& files, const PHPChange& change, const PHPServices& services)
{
    auto outcome = std::make_shared<PHPOutcome>();
    auto old = std::make_shared<std::optional<SiteEnvironment>>();
    // The store has no default and is dereferenced at once, so the caller must set it.
    EnvironmentStore& environments = *services.environments;
    const SiteChange saving{
        .apply =
            [outcome, old, change, services, &environments](QList<Domain> sites) {
                const std::optional<Domain> site = siteNamed(sites, change.name);
                if (!site) {
                    outcome->kind = PHPOutcome::Kind::notListed;
                    throw SiteRefused(notFound(change.name));
                }
                outcome->site = *site;
                // Reloaded before the old environment is read: this copy is both the base for the
                // new environment and what a failed save puts back.
                environments.reload();
                *old = environments.environment(change.name);
                if (change.version) {
                    if (const auto problem = services.versionProblem()) {
                        outcome->kind = PHPOutcome::Kind::refused;
                        throw SiteRefused(*problem);
                    }
                }
                return sites;
            },
        .stage =
            [old, change, &environments] {
                // Without a version the whole environment goes, other settings included; only the
                // copy in `old` can bring them back after a failed save.
                if (!change.version)
                    return environments.remove(change.name);
                // A site in pro mode on 8.2 that is given 8.3 stays in pro mode, as only the
                // version is replaced. A site without an environment starts from the defaults.
                SiteEnvironment chosen = old->value_or(SiteEnvironment{});
                chosen.phpVersion = *change.version;
                environments.set(chosen, change.name);
            },
    };
    EnvironmentSave saved = savingEnvironment(files, saving, environments, change.name, old);
    if (saved.failed())
        outcome->kind = PHPOutcome::Kind::saveFailed;
    outcome->save = std::move(saved.save);
    outcome->putBack = saved.putBack;
    // Any refusal or failure has moved the kind off `changed`, so the project is then left alone.
    // The folder is that of the site as listed during the save, and an empty version is passed on
    // too, for a site handed back to Apache.
    if (outcome->kind == PHPOutcome::Kind::changed && services.followComposer)
        outcome->composerPin = services.followComposer(outcome->site->path, change.version);
    return *outcome;
}

EditServices EditServices::live()
{
    return {.clash =
                [](const QStringList& names) {
                    return ExistingSites::clashProblem(
                        names, ExistingSites::current(ConfigStore::shared().config(), BrewManager::shared().prefix()));
                },
            .offloaded =
                [](const QString& site) {
                    OffloadRecordStore::shared().refresh();
                    return OffloadRecordStore::shared().records().contains(site);
                },
            .movePin = [](const QString& from, const QString& to) { PinnedSites::shared().rename(from, to); },
            .moveMail =
                [](const QString& from, const QString& to) {
                    // A rename that Mailpit does not take now is kept and made before its next clean-up, which
                    // would otherwise take the old name for a removed site; one that a running Mailpit refused is
                    // told.
                    const MailpitManager& mailpit = MailpitManager::shared();
                    if (!mailpit.moveMessages(from, to) && mailpit.isRunning())
                        printWarning("The caught mail of " + from + " could not be given to " + to
                                     + ": Mailpit did not take the change.");
                }};
}

std::optional<QString> editProblem(const Domain& listed, const Domain& edited, const QList<Domain>& others,
                                   const EditServices& services)
{
    if (edited.name != listed.name) {
        // The offload record stays under the old name, and the site would lose its card, its drive database and
        // its way back from the drive.
        if (services.offloaded(listed.name))
            return QStringLiteral("Restore this site from the external drive before renaming it.");
        if (auto problem = Domain::newNameProblem(edited.name, others))
            return problem;
    }
    if (auto problem = Domain::aliasProblem(edited.aliases, edited.name, others))
        return problem;
    const QStringList had = listed.hostNames();
    QStringList fresh;
    for (const QString& name : QStringList{edited.name} + Domain::aliasNames(edited.aliases, edited.name))
        if (!had.contains(name))
            fresh.append(name);
    if (fresh.isEmpty())
        return std::nullopt;
    return services.clash(fresh);
}

SiteChange edit(const Edit& edit, const EditServices& services)
{
    SiteChange change{.apply = [edit, services](QList<Domain> sites) {
        const auto site = listed(sites, edit.original.name);
        // Built as a copy, so that the listed site stays unchanged for the comparisons below and
        // is overwritten only once the checks have passed. The others are picked by the old name,
        // which keeps the site from clashing with itself.
        const Domain changed = withEdit(*site, edit);
        // Only new names can have been taken meanwhile; an edit that keeps them (HTTPS, the folder) is not held to
        // what the list may already hold.
        if (changed.name != site->name || changed.hostNames() != site->hostNames())
            if (const auto problem = editProblem(*site, changed, othersThan(sites, site->name), services))
                throw SiteRefused(*problem);
        *site = changed;
        return sites;
    }};
    if (!edit.renames())
        return change;
    const QString from = edit.original.name;
    const QString to = edit.edited.name;
    // The pin moves before it is known whether the save stands, which is why `settle` must be able
    // to move it back.
    change.stage = [services, from, to] { services.movePin(from, to); };
    change.settle = [services, from, to](const SaveOutcome& saved) {
        // The old name still listed means that the rename did not happen, and the pin returns. The
        // new name alone means that it did, and the mail can follow. When neither is listed,
        // nothing more is moved. Mail is moved only here, so it never needs moving back.
        if (siteNamed(saved.sites, from))
            services.movePin(to, from);
        else if (siteNamed(saved.sites, to))
            services.moveMail(from, to);
    };
    return change;
}

SiteChange setSSL(const QString& name, bool on)
{
    return {.apply = [name, on](QList<Domain> sites) {
        // `listed` throws for an unknown name before anything is written, so the pointer is never
        // null here.
        listed(sites, name)->sslEnabled = on;
        return sites;
    }};
}

PinOutcome setPinned(SiteFiles& files, const QString& name, bool pinned,
                     const std::function<void(const QString& site, bool pinned)>& storePin)
{
    // Held until the function returns, so that no other holder of the lock can remove the site
    // between the read and the storing of the pin.
    const std::unique_ptr<SitesLock> held = files.lock();
    PinOutcome outcome{.sites = files.read()};
    Domain* const site = findSite(outcome.sites, name);
    if (!site)
        return {.kind = PinOutcome::Kind::notListed, .sites = outcome.sites};
    // Stored before the copy is marked: if storing throws, no outcome with the new pin is
    // returned. The site list itself is not saved here; `site` points into `outcome.sites`, so the
    // next line only updates what the caller gets.
    storePin(name, pinned);
    site->pinned = pinned;
    return outcome;
}

SiteEnvironment servedBy(SiteEnvironment environment, SiteEnvironment::Server server)
{
    // The old server must be tested before it is overwritten below. A pro site without overrides
    // that moves from nginx to Apache becomes easy; with overrides it stays pro, and so does a pro
    // site that was on Apache already.
    if (server == SiteEnvironment::Server::nginx)
        environment.mode = SiteEnvironment::Mode::pro;
    else if (environment.server == SiteEnvironment::Server::nginx && environment.iniOverrides.isEmpty())
        environment.mode = SiteEnvironment::Mode::easy;
    environment.server = server;
    return environment;
}

ServerOutcome chooseServer(SiteFiles& files, const ServerChange& change, const ServerServices& services)
{
    auto outcome = std::make_shared<ServerOutcome>();
    auto old = std::make_shared<std::optional<SiteEnvironment>>();
    EnvironmentStore& environments = *services.environments;
    using Kind = ServerOutcome::Kind;
    // Nothing is written for any of these.
    const auto refuse = [outcome](Kind kind, const QString& why) {
        // The kind is set before the throw, as the exception carries only the text and the outcome
        // would otherwise still say `changed`.
        outcome->kind = kind;
        throw SiteRefused(why);
    };
    const SiteChange saving{
        .apply =
            [outcome, old, change, services, refuse, &environments](QList<Domain> sites) {
                if (!siteNamed(sites, change.name))
                    refuse(Kind::notListed, notFound(change.name));
                environments.reload();
                *old = environments.environment(change.name);
                // `stage` dereferences the old environment without asking again, so a site that
                // has none must be stopped here.
                if (!*old)
                    refuse(Kind::noOwnPHP, "'" + change.name + "' runs on the Apache PHP module.");
                if ((*old)->server == change.server)
                    refuse(Kind::alreadyServed, "'" + change.name + "' is already served that way.");
                if (change.server == SiteEnvironment::Server::nginx) {
                    // Kept as a list in the outcome for the front end, and joined into one text, a
                    // line for each problem, for the refusal.
                    outcome->nginxProblems = services.nginxProblems();
                    if (!outcome->nginxProblems.isEmpty())
                        refuse(Kind::nginxNotReady, outcome->nginxProblems.join(u'\n'));
                }
                return sites;
            },
        .stage = [old, change, &environments] { environments.set(servedBy(**old, change.server), change.name); },
    };
    EnvironmentSave saved = savingEnvironment(files, saving, environments, change.name, old);
    // Refusals keep the kind set by `refuse`; only a save that failed in another way is marked
    // here, and `putBack` then tells what became of the old environment.
    if (saved.failed())
        outcome->kind = Kind::saveFailed;
    outcome->save = std::move(saved.save);
    outcome->putBack = saved.putBack;
    return *outcome;
}

} // namespace SiteOperations
