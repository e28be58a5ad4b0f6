/*
 * Turns the typed name and alias text into a changed site and checks that site against the
 * original and the rest of the list. The check builds its candidate with the same edited() that
 * makes the site handed over.
 */
#include "vintora/Models/SiteEditCheck.h"

#include "VintoraCore/Sites/SiteOperations.h"

QString SiteEditCheck::nameFor(const QString& typed) const
{
    // An untouched name skips normalizing, so a stored name that normalizing would alter does not
    // count as a rename.
    return typed == original.name ? original.name : Domain::normalizedName(typed);
}

QList<Domain> SiteEditCheck::others() const
{
    QList<Domain> sites;
    for (const Domain& site : existing)
        if (site.name != original.name)
            sites.append(site);
    return sites;
}

std::optional<QString> SiteEditCheck::problem(const QString& typedName, const QString& aliases) const
{
    // The rule that the save asks again under the site lock, here on the list and hosts of when the edit began.
    return SiteOperations::editProblem(
        original, edited(typedName, aliases, original.path, original.sslEnabled), others(),
        {.clash = [this](const QStringList& names) { return ExistingSites::clashProblem(names, unmanaged); },
         .offloaded = [this](const QString&) { return offloaded; }});
}

Domain SiteEditCheck::edited(const QString& typedName, const QString& aliases, const QString& path,
                             bool sslEnabled) const
{
    // The aliases are cleaned against this new name, not the old one.
    const QString name = nameFor(typedName);
    return {.id = original.id,
            .name = name,
            .path = Domain::normalizedPath(path),
            .sslEnabled = sslEnabled,
            .aliases = Domain::aliasNames(aliases, name).join(u' '),
            .pinned = original.pinned};
}
