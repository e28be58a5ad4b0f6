#include "vintora/Forms/SiteEditCheck.h"

QString SiteEditCheck::nameFor(const QString& typed) const
{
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
    const QString name = nameFor(typedName);
    if (name != original.name) {
        // The offload record stays under the old name, and the site would lose its card, its drive database and
        // its way back from the drive.
        if (offloaded)
            return QStringLiteral("Restore this site from the external drive before renaming it.");
        if (auto problem = Domain::newNameProblem(name, others()))
            return problem;
    }
    if (auto problem = Domain::aliasProblem(aliases, name, others()))
        return problem;
    return clashProblem(name, aliases);
}

std::optional<QString> SiteEditCheck::clashProblem(const QString& name, const QString& aliases) const
{
    const QStringList had = original.hostNames();
    QStringList fresh;
    for (const QString& candidate : QStringList{name} + Domain::aliasNames(aliases, name))
        if (!had.contains(candidate))
            fresh.append(candidate);
    return ExistingSites::clashProblem(fresh, unmanaged);
}

Domain SiteEditCheck::edited(const QString& typedName, const QString& aliases, const QString& path,
                             bool sslEnabled) const
{
    const QString name = nameFor(typedName);
    return {.id = original.id,
            .name = name,
            .path = Domain::normalizedPath(path),
            .sslEnabled = sslEnabled,
            .aliases = Domain::aliasNames(aliases, name).join(u' '),
            .pinned = original.pinned};
}
