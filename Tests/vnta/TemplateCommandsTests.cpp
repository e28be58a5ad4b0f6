#include "vnta/Commands/TemplateCommands.h"

#include "Printed.h"
#include "VintoraCore/Templates/TemplateError.h"
#include "VintoraCore/Templates/TemplateExecutor.h"
#include "vnta/Dispatcher.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

struct FakeWorld {
    QList<Domain> sites{{.name = "shop.test", .path = "/Users/alice/Sites/shop"}};
    QList<PlannedChange> changes{PlannedChange::writeFile("index.php"), PlannedChange::note("A note."),
                                 PlannedChange::configureMail()};
    std::optional<TemplateError> applyFailure;
    QList<TemplateOptions> previewed;
    bool applied = false;
    bool committed = false;
    TemplateApplyService::CommitOutcome commitOutcome{.needed = true};
    QList<SiteTemplate> catalog = TemplateCatalog::builtIn();

    TemplateWorld world()
    {
        return {
            .phpCatalog = [] { return PHPCatalog::builtIn(); },
            .templates = [this](const QList<PHPVersion>&) { return catalog; },
            .sites = [this] { return sites; },
            .isOffloaded = [](const QString&) { return false; },
            .unsupportedReason = [](const SiteTemplate&, bool) { return std::optional<QString>(); },
            .preview =
                [this](const SiteTemplate&, const Domain& site, const TemplateOptions& options,
                       const QList<PHPVersion>&) {
                    previewed << options;
                    return TemplateApplyService::Preview{site, changes, {}, {}};
                },
            .apply =
                [this](const SiteTemplate&, const Domain&, const TemplateOptions&,
                       const TemplateWorld::Progress& progress) {
                    applied = true;
                    for (int index = 0; index < changes.size(); ++index) {
                        const RecipeStep step = RecipeStep::note(changes[index].title());
                        progress({index, int(changes.size()), step, RecipeProgress::State::running, {}});
                        if (applyFailure && index == 2) {
                            progress({index, int(changes.size()), step, RecipeProgress::State::failed, "boom"});
                            progress({index,
                                      int(changes.size()),
                                      TemplateExecutor::rollbackStep(),
                                      RecipeProgress::State::running,
                                      {}});
                            throw TemplateError(*applyFailure);
                        }
                        progress({index, int(changes.size()), step, RecipeProgress::State::done, {}});
                    }
                    return TemplateReport{.created = {"file index.php"}};
                },
            .commit =
                [this](const TemplateReport&, const SiteTemplate&, const QString&) {
                    committed = true;
                    return commitOutcome;
                },
        };
    }

    Printed run(const QStringList& arguments)
    {
        return ranAs(arguments, [&](const Invocation& invocation) { return Commands::templates(invocation, world()); });
    }
};

TEST(TemplateCommand, ReadsOptionsAnywhereAndNamesTheMisuse)
{
    struct Case {
        QStringList words;
        QString misuse;
    };
    const QString planUsage = "Usage: vnta template plan <site> <template> [--php <version>] [--db <name>]";
    const QString applyUsage = "Usage: vnta template apply <site> <template> [--php <version>] [--db <name>] --yes";
    for (const Case& each : QList<Case>{
             {{"plan", "shop.test", "laravel", "--yes"}, "Unknown option '--yes'."},
             {{"apply", "shop.test", "laravel", "--force"}, "Unknown option '--force'."},
             {{"apply", "shop.test"}, "Missing argument: expected <site> <template>."},
             {{"apply", "a", "b", "c"}, "Too many arguments: expected <site> <template>."},
             {{"apply", "shop.test", "laravel", "--php"}, "--php needs a value."},
             {{"apply", "shop.test", "laravel", "--php", "--db", "x"}, "--php needs a value."},
             {{"apply", "--server", "Apache", "a", "b"}, "--server must be apache or nginx."},
             {{"apply", "--server", "nginx", "--server", "nginx", "a", "b"}, "--server was given more than once."},
             {{"apply", "--db", "x", "--db", "y", "a", "b"}, "--db was given more than once."},
         }) {
        SCOPED_TRACE(each.words.join(u' ').toStdString());
        FakeWorld fake;
        const Printed printed = fake.run(QStringList{"template"} + each.words);
        EXPECT_EQ(printed.status, 1);
        EXPECT_THAT(printed.lines(),
                    ElementsAre("Error: " + each.misuse, each.words.first() == u"plan" ? planUsage : applyUsage));
    }
    const auto read =
        Commands::templateArgs(words({"template", "--php", "8.3", "apply", "shop.test", "laravel", "--yes"}), true);
    EXPECT_EQ(std::get<TemplateArgs>(read),
              (TemplateArgs{.site = "shop.test", .templateId = "laravel", .php = "8.3", .yes = true}));
}

TEST(TemplateCommand, ListsTheCatalogInColumns)
{
    FakeWorld fake;
    const Printed printed = fake.run({"template", "list"});
    EXPECT_EQ(printed.status, 0);
    EXPECT_EQ(printed.lines().value(0), "ID           TITLE        PHP     SUMMARY");
    EXPECT_EQ(printed.lines().value(2), "static-html  Static HTML  -       A single index.html, no PHP.");
    EXPECT_THAT(fake.run({"template", "list", "extra"}).lines(), ElementsAre("Usage: vnta template list"));
    EXPECT_EQ(fake.run({"template"}).lines().value(0).left(34), "Usage: vnta template list | plan <");
}

TEST(TemplateCommand, ListCountsCharactersOutsideTheBasicPlaneOnce)
{
    FakeWorld fake;
    fake.catalog = {{.id = "t", .title = "Shop \U0001F6D2", .summary = "Cart."}};
    EXPECT_THAT(fake.run({"template", "list"}).lines(),
                ElementsAre("ID  TITLE   PHP     SUMMARY", "t   Shop \U0001F6D2  -       Cart."));
}

TEST(TemplateCommand, PlanShowsTheChangesAndTheCommandThatAppliesThemAsShown)
{
    FakeWorld fake;
    const Printed printed =
        fake.run({"template", "plan", "shop.test", "laravel", "--server", "nginx", "--db", "it's", "--php", "8.3"});
    EXPECT_EQ(printed.status, 0);
    EXPECT_THAT(printed.lines(),
                ElementsAre("Laravel for 'shop.test' in /Users/alice/Sites/shop (Pro options):", "  - Write index.php",
                            "  - A note.", "  - Send mail to Mailpit",
                            "Nothing was changed. Apply with: vnta template apply shop.test laravel --php 8.3 --db "
                            "'it'\\''s' --server nginx --yes"));
    EXPECT_EQ(fake.previewed.value(0).mode, SiteEnvironment::Mode::pro);
    EXPECT_FALSE(fake.applied);

    EXPECT_TRUE(fake.run({"template", "plan", "shop.test", "laravel"}).lines().value(0).endsWith("(Easy options):"));
    EXPECT_THAT(fake.run({"template", "plan", "shop.test", "static-html", "--php", "8.3"}).lines(),
                ElementsAre("Error: --php has no effect: the 'static-html' template does not use PHP."));
    EXPECT_THAT(fake.run({"template", "plan", "blog.test", "laravel"}).lines(),
                ElementsAre("Error: Host 'blog.test' not found."));
}

TEST(TemplateCommand, ApplyNeedsYesAndNumbersItsStepsWithoutTheNotes)
{
    FakeWorld fake;
    const Printed asked = fake.run({"template", "apply", "shop.test", "plain-php"});
    EXPECT_EQ(asked.status, 2);
    EXPECT_EQ(asked.lines().last(), "Nothing was changed. Re-run with --yes to apply this plan.");
    EXPECT_FALSE(fake.applied);

    const Printed done = fake.run({"template", "apply", "shop.test", "plain-php", "--yes"});
    EXPECT_EQ(done.status, 0);
    EXPECT_THAT(done.lines().mid(4), ElementsAre("[1/2] Write index.php...", "[1/2] Write index.php: done",
                                                 "[2/2] Send mail to Mailpit...", "[2/2] Send mail to Mailpit: done",
                                                 "Created:", "  file index.php", "Updating Apache...", "Done."));
    EXPECT_TRUE(fake.committed);

    FakeWorld failing;
    failing.applyFailure =
        TemplateError::applyFailed("Step 3 (Send mail to Mailpit) failed: boom", {.rolledBack = {"file index.php"}});
    const Printed failed = failing.run({"template", "apply", "shop.test", "plain-php", "--yes"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_THAT(failed.lines().mid(7),
                ElementsAre("[2/2] Send mail to Mailpit: failed: boom", "Rolling back...",
                            "Error: Step 3 (Send mail to Mailpit) failed: boom", "Rolled back:", "  file index.php"));
    EXPECT_FALSE(failing.committed);
}

TEST(TemplateCommand, AFailedSaveFailsTheCommandAndTheSavesWarningsComeBeforeDone)
{
    FakeWorld removed;
    removed.commitOutcome.failure = TemplateApplyService::CommitError::siteRemoved("shop.test");
    const Printed failed = removed.run({"template", "apply", "shop.test", "plain-php", "--yes"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_THAT(failed.lines().mid(failed.lines().size() - 2),
                ElementsAre("Updating Apache...", "Error: The site 'shop.test' was removed meanwhile. The template "
                                                  "was applied (files, database and PHP environment are kept), "
                                                  "nothing was saved."));

    FakeWorld warned;
    warned.commitOutcome.save = {.saved = true,
                                 .certificateWarning = "The HTTPS certificate could not be updated: no mkcert.",
                                 .notLive = "Another account's sites are live."};
    const Printed done = warned.run({"template", "apply", "shop.test", "plain-php", "--yes"});
    EXPECT_EQ(done.status, 0);
    EXPECT_THAT(done.lines().mid(done.lines().size() - 4),
                ElementsAre("Updating Apache...", "Warning: The HTTPS certificate could not be updated: no mkcert.",
                            "Warning: Another account's sites are live.", "Done."));
}

} // namespace
