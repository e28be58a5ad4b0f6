#include "vnta/Commands/SiteListing.h"

#include "VintoraCore/Offload/OffloadRecovery.h"
#include "vnta/Commands/SiteLookup.h"
#include "vnta/Output.h"

#include <future>
#include <vector>

namespace {

QString address(bool ssl, const QString& name)
{
    return (ssl ? QStringLiteral("https://") : QStringLiteral("http://")) + name;
}

int listManaged(const SiteListing& listing)
{
    const QList<Domain> sites = listing.sites();
    const QList<ExistingSite> unmanaged = listing.unmanagedSites();

    if (sites.isEmpty()) {
        say("No hosts found.");
    } else {
        say(QStringLiteral("Found %1 host(s):").arg(sites.size()));
        const auto offloads = listing.offloads();
        for (const Domain& site : sites) {
            QString line = "  " + address(site.sslEnabled, site.name) + "  ->  " + site.path;
            if (!offloads.contains(site.name) && site.isFolderMissing())
                line += "  [missing folder]";
            const bool servedOutside = std::ranges::any_of(
                unmanaged, [&](const ExistingSite& other) { return listing.clashingSite(other, {site}).has_value(); });
            if (servedOutside)
                line += "  [name also served outside Vintora]";
            say(line);
        }
    }
    if (!unmanaged.isEmpty())
        say(QStringLiteral("%1 other site(s) are served outside Vintora: vnta list --unmanaged").arg(unmanaged.size()));
    return 0;
}

int listUnmanaged(const SiteListing& listing)
{
    const QList<ExistingSite> unmanaged = listing.unmanagedSites();
    if (unmanaged.isEmpty()) {
        say("No other sites: Apache serves only Vintora's.");
        return 0;
    }
    say(QStringLiteral("Found %1 site(s) Vintora does not manage:").arg(unmanaged.size()));
    const QList<Domain> sites = listing.sites();
    const QString indent(6, u' ');
    for (const ExistingSite& site : unmanaged) {
        say("  " + address(site.sslEnabled(), site.displayName()) + "  ->  "
            + site.documentRoot.value_or(QStringLiteral("(no folder)")));
        if (!site.aliases.isEmpty())
            say(indent + "aliases: " + site.aliases.join(u' '));
        if (const auto clash = listing.clashingSite(site, sites))
            say(indent + "warning: same name as Vintora's " + clash->name + "; only one of them is reached");
        if (const auto note = listing.everyAccountNote(site))
            say(indent + *note);
        if (site.keptReason)
            say(indent + "kept as it is: " + *site.keptReason);
        else if (const auto problem = listing.importProblem(site, sites))
            say(indent + "cannot be imported: " + *problem);
        else
            say(indent + "simple site: vnta import " + site.name);
        for (const ExistingSite::Location& location : site.locations)
            say(indent + location.file + u':' + QString::number(location.line));
    }
    return 0;
}

QString offloadState(const SiteListing& listing, const std::optional<OffloadRecord>& record)
{
    if (!record)
        return QStringLiteral("-");
    if (record->mode == OffloadMode::archive)
        return QStringLiteral("archived");
    if (listing.databaseRunning(*record) || !record->dbInstance)
        return QStringLiteral("on drive");
    return QStringLiteral("on drive (db stopped)");
}

} // namespace

namespace Commands {

int list(const Invocation& invocation, const SiteListing& listing)
{
    return invocation.has(QStringLiteral("--unmanaged")) ? listUnmanaged(listing) : listManaged(listing);
}

int stats(const Invocation&, const SiteListing& listing)
{
    const QList<Domain> sites = listing.sites();
    if (sites.isEmpty()) {
        say("No hosts found.");
        return 0;
    }

    // Every site at once, and a site's folder and database side by side, so that the command takes about as long
    // as its slowest measurement.
    QStringList folders(sites.size());
    QStringList databases(sites.size());
    withSpinner(QStringLiteral("Calculating…"), [&] {
        std::vector<std::future<QString>> folderSizes;
        std::vector<std::future<QString>> databaseSizes;
        for (const Domain& site : sites) {
            folderSizes.push_back(std::async(std::launch::async, listing.folderSize, site.path));
            databaseSizes.push_back(std::async(std::launch::async, listing.databaseSize, site));
        }
        for (qsizetype index = 0; index < sites.size(); ++index) {
            folders[index] = folderSizes[size_t(index)].get();
            databases[index] = databaseSizes[size_t(index)].get();
        }
    });

    const auto offloads = listing.offloads();
    QList<QStringList> rows;
    // One note for each unfinished archive, of a site or of a group, in the list's order.
    QStringList notes;
    QSet<QString> noted;
    for (qsizetype index = 0; index < sites.size(); ++index) {
        const Domain& site = sites[index];
        const auto record = offloads.contains(site.name) ? std::optional(offloads.value(site.name)) : std::nullopt;
        const bool unfinished = record && record->mode == OffloadMode::archive && listing.archiveUnfinished(*record);
        // A database that the Mac still has is the site's, whatever the archive's record says of it.
        const QString database =
            unfinished ? listing.macDatabaseSize(site).value_or(databases[index]) : databases[index];
        rows.append({site.name, folders[index], database, site.sslEnabled ? "yes" : "no",
                     unfinished ? QStringLiteral("archive unfinished") : offloadState(listing, record)});
        if (unfinished && !noted.contains(record->offloadPath)) {
            noted.insert(record->offloadPath);
            notes.append(OffloadRecovery::unfinishedArchiveNote(*record));
        }
    }
    for (const QString& line : tableLines({"DOMAIN", "FOLDER", "DATABASE", "SSL", "OFFLOAD"}, rows, {0, 0, 0, 5}))
        say(line);
    for (const QString& note : notes)
        say(note);
    return 0;
}

int info(const Invocation& invocation, const SiteListing& listing)
{
    const QString name = invocation.argument(0);
    const auto site = siteNamed(listing.sites(), name);
    if (!site)
        return Commands::hostNotFound(name);
    say(listing.vhostConfig(*site));
    return 0;
}

} // namespace Commands
