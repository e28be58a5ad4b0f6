#pragma once

#include "VintoraCore/Records/AppConfiguration.h"
#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/PHPCatalog.h"
#include "VintoraCore/Records/SiteEnvironment.h"
#include "VintoraCore/Sites/SiteRoad.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Templates/SiteTemplate.h"
#include "VintoraCore/Templates/TemplateDatabase.h"
#include "VintoraCore/Templates/TemplatePlanner.h"
#include "VintoraCore/Templates/TemplateReport.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// The front door of the templates for the app and the command-line tool: whether a template can be used on a site,
// what it would do there, and, once the executor has run, pointing the saved site at its new document root.
namespace TemplateApplyService {

struct Preview {
    // The site with `path` made the real project folder.
    Domain domain;
    QList<PlannedChange> changes;
    // The site's PHP environment now, when the plan replaces it with another.
    std::optional<SiteEnvironment> replacedEnvironment;
    // The PHP version of the site's own pool, when it moves there from Apache's PHP module.
    std::optional<QString> switchesFromModPHP;

    std::optional<QString> modPHPWarning() const;
    bool needsConfirmation() const;
    bool installsOrScaffolds() const;
};

// What a preview asks of the machine.
struct PreviewFacts {
    std::function<bool(const QString& site)> siteExists;
    std::function<std::optional<SiteEnvironment>(const QString& site)> existingEnvironment;
    std::function<QSet<QString>()> installedFormulae;
    // Throws when the server cannot list them.
    std::function<QSet<QString>()> databaseNames;
    std::function<QString()> databasePrefix;

    // The saved site list, the shared environment store, Homebrew and `database` of this Mac.
    static PreviewFacts live(TemplateDatabase& database);
};

// The template was applied, but the site could not be pointed at it. Nothing was rolled back.
class CommitError : public Error {
public:
    enum class Kind { siteRemoved, saveFailed };

    static CommitError siteRemoved(const QString& name);
    // `newDocroot` is the folder the site must be served from, which no save stored.
    static CommitError saveFailed(const QString& description, const std::optional<QString>& newDocroot = {});

    Kind kind() const { return m_kind; }
    bool operator==(const CommitError& other) const { return m_kind == other.m_kind && message() == other.message(); }

private:
    CommitError(Kind kind, const QString& message);

    Kind m_kind;
};

// How pointing the site at what the template made ended.
struct CommitOutcome {
    // A template that gives the site neither a new folder nor PHP of its own needs no save.
    bool needed = false;
    // The save, with the list read back after it and its warnings.
    SaveOutcome save;
    // Why the site could not be pointed at the template's work.
    std::optional<CommitError> failure;
};

// Why the template cannot be offered for the site at all; nothing when it can.
std::optional<QString> unsupportedReason(const SiteTemplate& siteTemplate, bool isOffloaded,
                                         const AppConfiguration& config, const std::optional<QString>& brewPrefix);

// Works out what applying the template would change, changing nothing. Throws `TemplateError` for a folder or plan
// that is refused; a Homebrew or database server that cannot be asked only makes what they would tell empty.
Preview preview(const SiteTemplate& siteTemplate, const Domain& site, const TemplateOptions& options, bool isNewSite,
                const QList<PHPVersion>& phpCatalog, const PreviewFacts& facts);

std::optional<SiteEnvironment> replacedEnvironment(const QList<PlannedChange>& changes,
                                                   const std::optional<SiteEnvironment>& existing);
std::optional<QString> switchesFromModPHP(const QList<PlannedChange>& changes,
                                          const std::optional<SiteEnvironment>& existing, bool siteExists);

bool needsSave(const TemplateReport& report, const SiteTemplate& siteTemplate);

// Points the site, as it is listed when the save starts, at the report's new document root and saves the list on
// the site road, which rewrites its server and PHP configuration; the other sites stay as another program may have
// changed them meanwhile. A certificate that could not be updated and a list that is saved but not live are the
// save's warnings, as in every other save.
CommitOutcome commit(SiteFiles& files, const TemplateReport& report, const SiteTemplate& siteTemplate,
                     const QString& siteName);

} // namespace TemplateApplyService
