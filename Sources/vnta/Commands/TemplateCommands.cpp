#include "vnta/Commands/TemplateCommands.h"

#include "VintoraCore/Support/Quoting.h"
#include "VintoraCore/Templates/TemplateError.h"
#include "VintoraCore/Templates/TemplateExecutor.h"
#include "vnta/Commands/RecipeRuns.h"
#include "vnta/Commands/SaveReport.h"
#include "vnta/Commands/SiteLookup.h"
#include "vnta/Output.h"

#include <QRegularExpression>

namespace {

using Server = SiteEnvironment::Server;
using Mode = SiteEnvironment::Mode;

int list(const QList<SiteTemplate>& templates)
{
    qsizetype idWidth = 0;
    qsizetype titleWidth = 0;
    for (const SiteTemplate& each : templates) {
        idWidth = std::max(idWidth, characters(each.id));
        titleWidth = std::max(titleWidth, characters(each.title));
    }
    idWidth = std::max<qsizetype>(idWidth + 2, 4);
    titleWidth = std::max<qsizetype>(titleWidth + 2, 6);
    constexpr qsizetype phpWidth = 8;
    say(pad("ID", idWidth) + pad("TITLE", titleWidth) + pad("PHP", phpWidth) + "SUMMARY");
    for (const SiteTemplate& each : templates) {
        const QString php = each.usesPHP() ? each.defaultPHP : QStringLiteral("-");
        say(pad(each.id, idWidth) + pad(each.title, titleWidth) + pad(php, phpWidth) + each.summary);
    }
    return 0;
}

// Numbers the steps as the user sees them, each shown as it happens: the notes of the plan are no steps.
TemplateWorld::Progress progressPrinter(const QList<PlannedChange>& changes)
{
    QList<int> hidden;
    for (qsizetype index = 0; index < changes.size(); ++index) {
        if (changes[index].kind == PlannedChange::Kind::note)
            hidden << int(index);
    }
    const int total = int(changes.size());
    return [hidden, total](const RecipeProgress& progress) {
        if (progress.step == TemplateExecutor::rollbackStep()) {
            if (progress.state == RecipeProgress::State::running)
                sayNow(QStringLiteral("Rolling back..."));
            return;
        }
        int shown = progress.index + 1;
        int shownTotal = progress.total;
        if (progress.total == total) {
            if (hidden.contains(progress.index))
                return;
            shown -= int(std::count_if(hidden.begin(), hidden.end(), [&](int each) { return each < progress.index; }));
            shownTotal = total - int(hidden.size());
        }
        sayNow(Commands::progressLine(progress, shown, shownTotal));
    };
}

int planOrApply(const Invocation& invocation, const QList<SiteTemplate>& templates, const QList<PHPVersion>& catalog,
                const TemplateWorld& world)
{
    const bool applying = invocation.argument(0) == u"apply";
    const auto parsed = Commands::templateArgs(invocation, applying);
    if (const auto* misuse = std::get_if<QString>(&parsed)) {
        sayError(*misuse);
        return usage(invocation);
    }
    const TemplateArgs& args = std::get<TemplateArgs>(parsed);
    const auto siteTemplate = TemplateCatalog::find(templates, args.templateId);
    if (!siteTemplate)
        return sayError("Template '" + args.templateId + "' not found. Run `vnta template list`.");
    const QList<Domain> sites = world.sites();
    const auto site = siteNamed(sites, args.site);
    if (!site)
        return Commands::hostNotFound(args.site);
    if (const auto reason = world.unsupportedReason(*siteTemplate, world.isOffloaded(site->name)))
        return sayError(*reason);
    if (args.php && !siteTemplate->usesPHP())
        return sayError("--php has no effect: the '" + siteTemplate->id + "' template does not use PHP.");
    if (args.db && !siteTemplate->needsDatabase)
        return sayError("--db has no effect: the '" + siteTemplate->id + "' template does not create a database.");

    const TemplateOptions options{
        .phpVersion = args.php,
        .iniOverrides = {},
        .databaseName = args.db,
        .mode = args.php || args.db || args.server == Server::nginx ? Mode::pro : Mode::easy,
        .server = args.server.value_or(Server::apache),
    };
    const TemplateApplyService::Preview preview = world.preview(*siteTemplate, *site, options, catalog);
    say(siteTemplate->title + " for '" + site->name + "' in " + site->path + " ("
        + (options.mode == Mode::pro ? "Pro" : "Easy") + " options):");
    for (const PlannedChange& change : preview.changes)
        say("  - " + change.title());
    if (const auto warning = preview.modPHPWarning())
        say("Note: " + *warning);
    if (!applying) {
        say("Nothing was changed. Apply with: " + Commands::applyCommand(args));
        return 0;
    }
    if (!args.yes) {
        say(QStringLiteral("Nothing was changed. Re-run with --yes to apply this plan."));
        return 2;
    }

    TemplateReport report;
    try {
        report = world.apply(*siteTemplate, *site, options, progressPrinter(preview.changes));
    } catch (const TemplateError& failure) {
        sayError(failure.message());
        if (failure.kind() == TemplateError::Kind::applyFailed)
            Commands::printTemplateReport(failure.report());
        return 1;
    }
    Commands::printTemplateReport(report);
    if (TemplateApplyService::needsSave(report, *siteTemplate))
        say(QStringLiteral("Updating Apache..."));
    const TemplateApplyService::CommitOutcome committed = world.commit(report, *siteTemplate, site->name);
    if (committed.failure)
        return sayError(committed.failure->message());
    printWarnings(committed.save);
    say(QStringLiteral("Done."));
    return 0;
}

} // namespace

namespace Commands {

std::variant<TemplateArgs, QString> templateArgs(const Invocation& invocation, bool allowYes)
{
    if (invocation.has(QStringLiteral("--yes")) && !allowYes)
        return QStringLiteral("Unknown option '--yes'.");
    TemplateArgs args{.php = invocation.value(QStringLiteral("--php")),
                      .db = invocation.value(QStringLiteral("--db")),
                      .yes = invocation.has(QStringLiteral("--yes"))};
    if (const auto server = invocation.value(QStringLiteral("--server"))) {
        if (*server != u"apache" && *server != u"nginx")
            return QStringLiteral("--server must be apache or nginx.");
        args.server = *server == u"nginx" ? Server::nginx : Server::apache;
    }
    // The first argument is the sub-command's word.
    const QStringList positional = invocation.arguments.mid(1);
    if (positional.size() < 2)
        return QStringLiteral("Missing argument: expected <site> <template>.");
    if (positional.size() > 2)
        return QStringLiteral("Too many arguments: expected <site> <template>.");
    args.site = positional[0];
    args.templateId = positional[1];
    return args;
}

QString applyCommand(const TemplateArgs& args)
{
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z0-9_./:@%+=,-]+\\z"));
    const auto word = [](const QString& value) { return plain.match(value).hasMatch() ? value : shellQuoted(value); };
    QString command = "vnta template apply " + args.site + u' ' + args.templateId;
    if (args.php)
        command += " --php " + word(*args.php);
    if (args.db)
        command += " --db " + word(*args.db);
    if (args.server)
        command += " --server " + serverName(*args.server);
    return command + QStringLiteral(" --yes");
}

void printTemplateReport(const TemplateReport& report)
{
    const std::pair<const char*, const QStringList&> sections[] = {
        {"Created:", report.created},        {"Skipped:", report.skipped},  {"Rolled back:", report.rolledBack},
        {"Left behind:", report.leftBehind}, {"Next steps:", report.notes},
    };
    for (const auto& [heading, entries] : sections) {
        if (entries.isEmpty())
            continue;
        say(QString::fromLatin1(heading));
        for (const QString& entry : entries)
            say("  " + entry);
    }
}

int templates(const Invocation& invocation, const TemplateWorld& world)
{
    const QList<PHPVersion> catalog = world.phpCatalog();
    const QList<SiteTemplate> templates = world.templates(catalog);
    const QString action = invocation.argument(0);
    if (action == u"list")
        return invocation.arguments.size() == 1 && invocation.options.isEmpty() ? list(templates) : usage(invocation);
    if (action != u"plan" && action != u"apply")
        return usage(invocation);
    return planOrApply(invocation, templates, catalog, world);
}

} // namespace Commands
