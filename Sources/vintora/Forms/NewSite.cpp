#include "vintora/Forms/NewSite.h"

#include "VintoraCore/Support/Error.h"

#include <algorithm>

namespace {

const QString notAdded = QStringLiteral(" The site was not added.");

} // namespace

std::variant<QString, bool> checkTemplate(const NewSiteTemplates& templates, const SiteTemplate& siteTemplate,
                                          const Domain& site, const TemplateOptions& options)
{
    if (const auto reason = templates.unsupported(siteTemplate, site))
        return *reason + notAdded;
    try {
        return !templates.needsConfirmation(siteTemplate, site, options);
    } catch (const Error& error) {
        return error.message() + notAdded;
    }
}

std::optional<NewSite> templateToApply(const NewSite& added, const SiteChangeResult& result)
{
    if (!added.siteTemplate || !result.outcome)
        return std::nullopt;
    const QList<Domain>& sites = result.outcome->sites;
    const bool kept =
        std::any_of(sites.cbegin(), sites.cend(), [&](const Domain& site) { return site.name == added.site.name; });
    return kept ? std::optional(added) : std::nullopt;
}
