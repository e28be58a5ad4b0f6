#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/SiteEnvironment.h"
#include "VintoraCore/Templates/SiteTemplate.h"
#include "VintoraCore/Templates/TemplatePlanner.h"
#include "vintora/Models/SiteChangeFlow.h"

#include <QString>

#include <functional>
#include <optional>
#include <variant>

class TemplateSection;

// What the new-site form hands the window: the site with its own PHP settings, or with a template to apply once the
// site has been saved.
struct NewSite {
    Domain site;
    // Always nothing with a template, whose PHP is its own.
    std::optional<SiteEnvironment> environment;
    std::optional<SiteTemplate> siteTemplate;
    TemplateOptions options;
    // The template may be applied without asking.
    bool autoApply = false;

    SiteChangeRequest request() const { return {.site = site, .environment = environment}; }
};

// The templates of the new-site form: the section it shows them in, and the check of a choice before the site is
// added. The checks block; the form calls them off the interface thread.
struct NewSiteTemplates {
    std::function<TemplateSection*()> section;
    // Why the template cannot be used on this Mac at all.
    std::function<std::optional<QString>(const SiteTemplate&, const Domain&)> unsupported;
    // Whether applying the template to the site needs the user's word; throws `Error` for a plan that is refused.
    std::function<bool(const SiteTemplate&, const Domain&, const TemplateOptions&)> needsConfirmation;
};

// Whether the template may be applied without asking, or why the site is not added.
std::variant<QString, bool> checkTemplate(const NewSiteTemplates& templates, const SiteTemplate& siteTemplate,
                                          const Domain& site, const TemplateOptions& options);

// The site added with a template, once its save has ended: to be given the template only when `listed`, the list
// read back after the save, holds it.
std::optional<NewSite> templateToApply(const NewSite& added, const QList<Domain>& listed);

// Where a site's folder may be when several accounts share Apache: the root helper takes a list only with every
// folder inside the account's home, /Users/Shared, a volume, or Homebrew's share or var/www folder, and without a
// "${" or "|" in it, which Apache would read as its own.
struct SharedApacheFolders {
    QString home;
    QString brewPrefix;

    // Why the root helper would refuse `folder`, in its own words and then in the user's; nothing when it takes it.
    std::optional<QString> refusal(const QString& folder) const;
};
