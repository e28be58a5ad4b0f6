#include "vintora/Detail/SiteHealthPlan.h"

#include "VintoraCore/Support/Error.h"

QString SiteHealthPlan::label(Resolution resolution)
{
    switch (resolution) {
    case Resolution::placeholder:
        return QStringLiteral("Recreate");
    case Resolution::relocate:
        return QStringLiteral("Relocate…");
    case Resolution::remove:
        return QStringLiteral("Remove");
    case Resolution::ignore:
        return QStringLiteral("Leave");
    }
    return {};
}

SiteHealthPlan::SiteHealthPlan(QList<MissingSite> sites)
    : m_sites(std::move(sites))
{
}

SiteHealthPlan::Resolution SiteHealthPlan::resolution(const QString& site) const
{
    return m_choices.value(site, Resolution::placeholder);
}

bool SiteHealthPlan::choose(const QString& site, Resolution resolution)
{
    m_choices.insert(site, resolution);
    if (resolution == Resolution::relocate)
        return !m_relocations.contains(site);
    m_relocations.remove(site);
    return false;
}

std::optional<QString> SiteHealthPlan::relocation(const QString& site) const
{
    const auto found = m_relocations.constFind(site);
    return found == m_relocations.cend() ? std::nullopt : std::optional(*found);
}

QString SiteHealthPlan::explanation() const
{
    const auto count = m_sites.size();
    return QString::number(count) + QStringLiteral(" site") + (count == 1 ? QString() : QStringLiteral("s"))
           + QStringLiteral(" point at folders that no longer exist. Apache refuses to start while any vhost has a "
                            "missing document root. Resolve each one on its own: recreate a placeholder folder, "
                            "point it at a new one, or remove the site.");
}

QString SiteHealthPlan::summary() const
{
    int recreate = 0;
    int relocate = 0;
    int remove = 0;
    for (const MissingSite& site : m_sites) {
        switch (resolution(site.name)) {
        case Resolution::placeholder:
            ++recreate;
            break;
        case Resolution::relocate:
            ++relocate;
            break;
        case Resolution::remove:
            ++remove;
            break;
        case Resolution::ignore:
            break;
        }
    }
    return QStringLiteral("%1 to recreate · %2 to relocate · %3 to remove").arg(recreate).arg(relocate).arg(remove);
}

bool SiteHealthPlan::canApply() const
{
    return std::none_of(m_sites.cbegin(), m_sites.cend(), [&](const MissingSite& site) {
        return resolution(site.name) == Resolution::relocate && !m_relocations.contains(site.name);
    });
}

SiteHealthPlan::Decisions SiteHealthPlan::later() const
{
    return {.ignore = m_sites};
}

std::variant<QString, SiteHealthPlan::Decisions>
SiteHealthPlan::apply(const std::function<void(const MissingSite&)>& createPlaceholder,
                      const std::function<bool(const QString&)>& isFolder) const
{
    QStringList problems;
    for (const MissingSite& site : m_sites) {
        const auto folder = relocation(site.name);
        if (resolution(site.name) == Resolution::relocate && folder && !isFolder(*folder))
            problems.append(site.name + QStringLiteral(": ") + *folder + QStringLiteral(" is not a folder"));
    }
    for (const MissingSite& site : m_sites) {
        if (resolution(site.name) != Resolution::placeholder)
            continue;
        try {
            createPlaceholder(site);
        } catch (const std::exception& failure) {
            problems.append(site.name + QStringLiteral(": ") + messageOf(failure));
        }
    }
    if (!problems.isEmpty())
        return problems.join(u'\n');
    Decisions decisions;
    for (const MissingSite& site : m_sites) {
        const Resolution chosen = resolution(site.name);
        if (chosen == Resolution::relocate)
            decisions.relocate.insert(site.name, m_relocations.value(site.name));
        else if (chosen == Resolution::remove)
            decisions.remove.append(site);
        else if (chosen == Resolution::ignore)
            decisions.ignore.append(site);
    }
    return decisions;
}
