#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/EnvironmentStore.h"
#include "VintoraCore/Records/PHPCatalog.h"
#include "VintoraCore/Setup/Recipe.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Support/CommandRunning.h"
#include "VintoraCore/Templates/SiteTemplate.h"
#include "VintoraCore/Templates/TemplateDatabase.h"
#include "VintoraCore/Templates/TemplatePlanner.h"
#include "VintoraCore/Templates/TemplateReport.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Carries a template out on one site. It plans again against the machine as it is now, makes the changes in plan
// order, and keeps an undo for everything it creates; at the first failure it undoes, newest first, what this run
// made, and says what was created, undone and left behind. It never overwrites: files and folders are created
// exclusively, a database only when it does not exist, and the project installer runs only in an empty folder.
// Homebrew packages it installs stay installed.
//
// Pointing the site at its new document root is the caller's next step (`TemplateApplyService::commit`).
class TemplateExecutor {
public:
    using Progress = std::function<void(const RecipeProgress& progress)>;

    struct Setting {
        CommandRunning* runner = nullptr;
        const BrewManager* brew = nullptr;
        EnvironmentStore* environments = nullptr;
        TemplateDatabase* database = nullptr;
        std::function<QList<PHPVersion>()> phpCatalog;
        std::function<bool(const Domain& site)> isOffloaded;
        std::function<bool(const QString& path)> isExecutable;
        std::function<QString()> databasePrefix;
        // The Mac account that runs this, and the one that owns Homebrew.
        std::function<QString()> userName;
        std::function<std::optional<QString>()> homebrewOwner;
        std::function<QString()> joomlaReleases;
    };

    // The services of this Mac: the shell, Homebrew, the shared environment store and `database`, which must
    // outlive the executor.
    static Setting live(TemplateDatabase& database);

    explicit TemplateExecutor(Setting setting);

    // The progress step of the rolling-back phase.
    static RecipeStep rollbackStep();

    // Reports `running` and `done` for each change (only `skipped` for a starter file that is there already), and
    // the rolling-back phase after a failure. Returns the report; throws `TemplateError`: a refusal before anything
    // changed, or `applyFailed` with the report of what was made and undone.
    TemplateReport apply(const SiteTemplate& siteTemplate, const Domain& site, const TemplateOptions& options,
                         const Progress& progress) const;

    // What to tell the user when the databases cannot be listed.
    static QString databaseListMessage(const Error& failure, const QString& me,
                                       const std::optional<QString>& homebrewOwner);

private:
    class Run;

    Setting m_setting;
};
