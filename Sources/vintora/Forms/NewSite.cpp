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

std::optional<NewSite> templateToApply(const NewSite& added, const QList<Domain>& listed)
{
    if (!added.siteTemplate)
        return std::nullopt;
    const bool kept =
        std::any_of(listed.cbegin(), listed.cend(), [&](const Domain& site) { return site.name == added.site.name; });
    return kept ? std::optional(added) : std::nullopt;
}
