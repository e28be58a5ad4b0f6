#include "vintora/Forms/NewSite.h"

#include "VintoraCore/Support/Error.h"

#include <QRegularExpression>

namespace {

const QString notAdded = QStringLiteral(" The site was not added.");

// A folder strictly inside `folder`, as the root helper compares them: by the text, not by the disk.
bool inside(const QString& path, const QString& folder)
{
    return !folder.isEmpty() && path.size() > folder.size() + 1 && path.startsWith(folder + u'/');
}

} // namespace

std::optional<QString> SharedApacheFolders::refusal(const QString& folder) const
{
    if (folder.contains(QStringLiteral("${")))
        return QStringLiteral("variable not allowed: Apache would read \"${\" in the folder's path as its own.");
    if (folder.contains(u'|'))
        return QStringLiteral("pipe not allowed: the folder's path may not hold \"|\".");
    static const QRegularExpression volume(QStringLiteral("^/Volumes/[^/]+/."));
    const bool plain = folder.startsWith(u'/') && !folder.contains(QStringLiteral("/../"))
                       && !folder.contains(QStringLiteral("/./")) && !folder.endsWith(QStringLiteral("/.."));
    if (plain
        && (inside(folder, home) || volume.match(folder).hasMatch()
            || inside(folder, brewPrefix + QStringLiteral("/share"))
            || inside(folder, brewPrefix + QStringLiteral("/var/www"))
            || inside(folder, QStringLiteral("/Users/Shared"))))
        return std::nullopt;
    return QStringLiteral("path not allowed: with several accounts sharing Apache, a site's folder must be inside "
                          "%1, /Users/Shared, a volume in /Volumes, %2/share or %2/var/www.")
        .arg(home, brewPrefix);
}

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
    return siteNamed(listed, added.site.name) ? std::optional(added) : std::nullopt;
}
