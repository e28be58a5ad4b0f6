#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/EnvironmentStore.h"
#include "VintoraCore/Records/OffloadRecord.h"
#include "VintoraCore/Records/SiteEnvironment.h"
#include "VintoraCore/Sites/SiteRoad.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The site operations that the app and vnta share: each decides under the site lock, on the list as it is on disk
// then, and hands back what happened, which each front end puts in its own words.
namespace SiteOperations {

// A site for the end of the list.
struct NewSite {
    Domain site;
    // Stored once the list takes the site, and taken away again when the list read back does not hold it.
    std::optional<SiteEnvironment> environment;
};

struct AddServices {
    // Why the name may not be used because a host that Apache serves outside the list has it; read under the lock.
    std::function<std::optional<QString>(const QString& name)> clash = [](const QString&) {
        return std::optional<QString>();
    };
    // Why the folder cannot be served; nothing for one that can.
    std::function<std::optional<QString>(const QString& path)> folderProblem = [](const QString&) {
        return std::optional<QString>();
    };
    // Where `NewSite::environment` goes.
    EnvironmentStore* environments = nullptr;

    // The hosts that Apache loads outside the list, as the configuration has them when the site is added.
    static AddServices live();
};

// The change that adds the site: refused (`SiteRefused`) when the list as read has its name or an alias of that
// name, when a host outside the list serves it, or when its folder cannot be used.
SiteChange add(const NewSite& site, const AddServices& services);

struct Removal {
    QString name;
    // Dump the site's database, check the dump and drop the database before the site goes.
    bool dropDatabase = false;
};

struct RemoveServices {
    std::function<QMap<QString, OffloadRecord>()> offloads = [] { return QMap<QString, OffloadRecord>(); };
    // The sentence of a records file that does not decode, which holds every removal: nothing in it tells whether
    // the site is offloaded.
    std::function<std::optional<QString>()> unreadableRecords = [] { return std::optional<QString>(); };
    // The site's database when it is local, exists and no other site of `among` uses it.
    std::function<std::optional<QString>(const Domain& site, const QList<Domain>& among)> removableDatabase;
    // Dumps the database, checks the dump and drops the database; the dump file. Throws what failed.
    std::function<QString(const Domain& site, const QString& database)> dumpAndDrop;
    std::function<void(const QString& site, bool pinned)> setPinned;
    // Whether the mail catcher deleted the site's messages.
    std::function<bool(const QString& site)> deleteMail;

    static RemoveServices live();
};

struct RemoveOutcome {
    enum class Kind {
        removed,
        notListed,
        offloaded,
        // The offload records do not decode; `heldBy` says so.
        recordsUnreadable,
        // A drop was asked for, but the site has no database that may go with it.
        noDatabase,
        dropFailed,
        // The save failed; `save` tells how.
        saveFailed,
    };
    Kind kind = Kind::removed;
    // The database that may go with the site: dropped when asked, else kept.
    std::optional<QString> database;
    std::optional<QString> dump;
    // What stopped the drop; the site stays.
    std::optional<QString> dropFailure;
    std::optional<QString> heldBy;
    bool mailDeleted = false;
    SaveOutcome save;

    static RemoveOutcome closedBeforeSaving();
};

// Removes the named site, with its database when asked. The pin and the caught mail go only when the list read back
// no longer holds the site, so a refused or failed save keeps both. An offloaded site is never removed.
RemoveOutcome remove(SiteFiles& files, const Removal& removal, const RemoveServices& services);

// A listed site as the user changed it: `original` is the site as they saw it, `edited` the same site with their
// change, under a new name for a rename.
struct Edit {
    Domain original;
    Domain edited;

    bool renames() const { return edited.name != original.name; }
};

struct EditServices {
    // Why names that the site did not have before may not be used because a host that Apache serves outside the
    // list has one; read under the lock.
    std::function<std::optional<QString>(const QStringList& names)> clash = [](const QStringList&) {
        return std::optional<QString>();
    };
    // The site has an offload record, which is kept under its name.
    std::function<bool(const QString& site)> offloaded = [](const QString&) { return false; };
    std::function<void(const QString& from, const QString& to)> movePin = [](const QString&, const QString&) {};
    // Gives the caught mail of the old name to the new one, which the mail clean-up would otherwise take for a
    // removed site's.
    std::function<void(const QString& from, const QString& to)> moveMail = [](const QString&, const QString&) {};

    // The hosts that Apache loads outside the list, the offload records, the pins and the mail catcher, as they are
    // at the save.
    static EditServices live();
};

// What turning `listed` into `edited` may not do among the `others` of the list: a new name must be a free valid
// host name and is refused while the site is offloaded; each alias must be valid and not another site's; no name
// or alias that the site did not have before may be served by a host outside the list. Nothing when it may be saved.
std::optional<QString> editProblem(const Domain& listed, const Domain& edited, const QList<Domain>& others,
                                   const EditServices& services);

// The change that puts the edit on the site as it is listed when the save starts: only the fields that the user
// changed, so that what another program changed meanwhile in the others stays. Refused (`SiteRefused`) when the
// site is no longer listed under its name, or when a new name or alias is no longer free (`editProblem`). A rename
// carries the pin along, and takes it back when the list read back still holds the old name; the caught mail follows
// once the list read back holds the new name alone.
SiteChange edit(const Edit& edit, const EditServices& services);

// The change that turns the named site's HTTPS on or off, and nothing else of it; refused when it is not listed.
SiteChange setSSL(const QString& name, bool on);

struct PinOutcome {
    enum class Kind {
        changed,
        notListed,
        // The window closed before the pin could be set: nothing was written.
        closed,
    };
    Kind kind = Kind::changed;
    // The list as read, with the pin.
    QList<Domain> sites;

    static PinOutcome closedBeforeSaving() { return {.kind = Kind::closed}; }
};

// Pins or unpins the named site while it is listed, under the site lock: a pin left for a site that another
// program removed meanwhile would come back with the next site of that name.
PinOutcome setPinned(SiteFiles& files, const QString& name, bool pinned,
                     const std::function<void(const QString& site, bool pinned)>& storePin);

// How a site's old environment was put back after a failed save: stored again, and the list saved once more with it
// when the failed save had written files. Whether that second save ran and went through, or what stopped putting
// things back.
struct PutBack {
    bool savedAgain = false;
    std::optional<QString> failure;
};

// A site's PHP: a version of the catalog, or nothing to hand the site back to Apache's own PHP.
struct PHPChange {
    QString name;
    std::optional<QString> version;
};

struct PHPServices {
    EnvironmentStore* environments = nullptr;
    // Why the version cannot be given to the site, asked once the site is found: not in the catalog, not
    // installed. Nothing when it can.
    std::function<std::optional<QString>()> versionProblem = [] { return std::optional<QString>(); };
    // Brings the Composer platform pin of the project at `docroot` in line with the new version; the line that tells
    // what it did, when it did anything. Runs after the lock is let go, as Composer may take a while.
    std::function<std::optional<QString>(const QString& docroot, const std::optional<QString>& version)> followComposer;
};

struct PHPOutcome {
    enum class Kind { changed, notListed, refused, saveFailed };
    Kind kind = Kind::changed;
    // The site as listed, with its folder.
    std::optional<Domain> site;
    SaveOutcome save;
    // After a failed save.
    PutBack putBack;
    std::optional<QString> composerPin;
};

// Gives the named site the version, keeping the rest of its PHP settings, and saves. A failed save puts the old
// setting back; a save that stood lets the project's Composer pin follow.
PHPOutcome changePHP(SiteFiles& files, const PHPChange& change, const PHPServices& services);

// The environment served by `server`: nginx sites always run in pro mode; a site that leaves nginx goes back to easy
// unless it keeps php.ini overrides.
SiteEnvironment servedBy(SiteEnvironment environment, SiteEnvironment::Server server);

// Apache alone, or nginx behind Apache, for a site with a PHP version of its own.
struct ServerChange {
    QString name;
    SiteEnvironment::Server server = SiteEnvironment::Server::apache;
};

struct ServerServices {
    EnvironmentStore* environments = nullptr;
    // What keeps nginx from serving sites now; empty when nothing does. Asked only for a move to nginx.
    std::function<QStringList()> nginxProblems = [] { return QStringList(); };
};

struct ServerOutcome {
    enum class Kind {
        changed,
        notListed,
        // The site runs on Apache's PHP module, which nginx cannot serve.
        noOwnPHP,
        alreadyServed,
        // nginx is not ready; `nginxProblems` says why.
        nginxNotReady,
        saveFailed,
    };
    Kind kind = Kind::changed;
    QStringList nginxProblems;
    SaveOutcome save;
    // After a failed save.
    PutBack putBack;
};

// Serves the named site by the chosen server, keeping its PHP version and settings, and saves; a failed save puts
// the old environment back.
ServerOutcome chooseServer(SiteFiles& files, const ServerChange& change, const ServerServices& services);

} // namespace SiteOperations
