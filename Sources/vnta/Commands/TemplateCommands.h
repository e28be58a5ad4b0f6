#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/PHPCatalog.h"
#include "VintoraCore/Records/SiteEnvironment.h"
#include "VintoraCore/Setup/Recipe.h"
#include "VintoraCore/Templates/SiteTemplate.h"
#include "VintoraCore/Templates/TemplateApplyService.h"
#include "VintoraCore/Templates/TemplatePlanner.h"
#include "VintoraCore/Templates/TemplateReport.h"
#include "vnta/Command.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

// What `vnta template` reads and changes: the catalogs, the site list, the preview, the executor and the commit.
struct TemplateWorld {
    using Progress = std::function<void(const RecipeProgress&)>;

    std::function<QList<PHPVersion>()> phpCatalog;
    std::function<QList<SiteTemplate>(const QList<PHPVersion>& phpCatalog)> templates;
    std::function<QList<Domain>()> sites;
    std::function<bool(const QString& site)> isOffloaded;
    std::function<std::optional<QString>(const SiteTemplate&, bool isOffloaded)> unsupportedReason;
    // Throw `TemplateError`.
    std::function<TemplateApplyService::Preview(const SiteTemplate&, const Domain&, const TemplateOptions&,
                                                const QList<PHPVersion>&)>
        preview;
    std::function<TemplateReport(const SiteTemplate&, const Domain&, const TemplateOptions&, const Progress&)> apply;
    std::function<TemplateApplyService::CommitOutcome(const TemplateReport&, const SiteTemplate&, const QString& site)>
        commit;

    static TemplateWorld live();
};

// What `template plan` and `template apply` were given.
struct TemplateArgs {
    QString site;
    QString templateId;
    std::optional<QString> php;
    std::optional<QString> db;
    std::optional<SiteEnvironment::Server> server;
    bool yes = false;

    bool operator==(const TemplateArgs&) const = default;
};

namespace Commands {

// What `vnta template plan|apply` was given, its words read by the command's syntax; the message of its misuse
// otherwise.
std::variant<TemplateArgs, QString> templateArgs(const Invocation& invocation, bool allowYes);
// The command that applies what `plan` showed: the same words and options, values quoted where the shell would
// change them.
QString applyCommand(const TemplateArgs& args);
void printTemplateReport(const TemplateReport& report);

int templates(const Invocation& invocation, const TemplateWorld& world);

} // namespace Commands
