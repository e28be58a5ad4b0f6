#include "vintora/Templates/TemplateRunModel.h"

#include "Kit/Sites.h"
#include "Kit/StoredSites.h"
#include "VintoraCore/Templates/TemplateApplyService.h"
#include "VintoraCore/Templates/TemplateError.h"
#include "vintora/Kit/AwaitTask.h"

#include <QCoreApplication>

#include <gmock/gmock.h>

using testing::ElementsAre;
using Kind = StepState::Kind;

namespace {

// The index counts from 0 and the total sets how many rows the model shows. The title of the note
// is what ends up as the text of the row.
RecipeProgress progress(int index, int total, const QString& title, RecipeProgress::State state,
                        const QString& message = {})
{
    return {.index = index, .total = total, .step = RecipeStep::note(title), .state = state, .message = message};
}

// Carries index 1, the same as the step that fails in the test below, so the model has to tell a
// rollback by its step and not by its index.
RecipeProgress rollback(RecipeProgress::State state)
{
    return {.index = 1, .total = 3, .step = TemplateExecutor::rollbackStep(), .state = state};
}

SiteTemplate phpTemplate()
{
    SiteTemplate siteTemplate;
    siteTemplate.id = "plain-php";
    siteTemplate.defaultPHP = "8.4";
    return siteTemplate;
}

Domain shop()
{
    Domain site;
    site.name = "shop.test";
    site.path = "/Users/alice/Sites/shop";
    return site;
}

// What the model saw at each change: its rows and flags, and whether the "Template" job was still registered.
struct Watch {
    QList<bool> rollingBack;
    QList<bool> busyWhileCommitting;
};

} // namespace

TEST(TemplateRunModel, FollowsThePlanAndHoldsTheJobUntilTheSiteIsSaved)
{
    BusyTracker busy;
    QStringList committed;
    bool busyAtCommit = false;
    TemplateRunModel model(
        {.apply =
             [](const auto&, const auto&, const auto&, const TemplateExecutor::Progress& report) {
                 // Two reports for one index update the same row: row 0 goes from running to done
                 // and no row is added.
                 report(progress(0, 3, "Create folder /Users/alice/Sites/shop/public", RecipeProgress::State::running));
                 report(progress(0, 3, "Create folder /Users/alice/Sites/shop/public", RecipeProgress::State::done));
                 // Index 5 lies outside a plan of 3 and must be ignored; the size check below
                 // would catch a row added for it.
                 report(progress(5, 3, "beyond the plan", RecipeProgress::State::done));
                 return TemplateReport{.newDocroot = "/Users/alice/Sites/shop/public"};
             },
         .commit =
             [&](const TemplateReport& report, const SiteTemplate&, const QString& name) {
                 // Looked up inside commit because the job is released by the time run has ended,
                 // when this could no longer be seen.
                 busyAtCommit = busy.activeLabels() == QStringList{"Template"};
                 committed.append(name + " " + report.newDocroot.value_or(""));
                 return TemplateApplyService::CommitOutcome{.needed = true};
             },
         .busy = &busy});
    bool sawCommitting = false;
    // committing() holds for just a part of the run and is false again at the end, so it is
    // sampled at each change and any true is remembered.
    QObject::connect(&model, &TemplateRunModel::changed, [&] { sawCommitting |= model.committing(); });
    awaitTask(model.run(phpTemplate(), shop(), {}));

    ASSERT_EQ(model.steps().size(), 3);
    EXPECT_EQ(model.steps()[0], (ProgressRow{"Create folder /Users/alice/Sites/shop/public", {Kind::done, {}}}));
    // No report came for index 1, so its row is still the blank one made from the total.
    EXPECT_EQ(model.steps()[1], ProgressRow{});
    EXPECT_THAT(committed, ElementsAre("shop.test /Users/alice/Sites/shop/public"));
    EXPECT_TRUE(busyAtCommit);
    EXPECT_TRUE(sawCommitting);
    EXPECT_FALSE(busy.isBusy());
    EXPECT_TRUE(model.finished());
    EXPECT_FALSE(model.isRunning());
    EXPECT_FALSE(model.committing());
    EXPECT_FALSE(model.errorMessage());
}

TEST(TemplateRunModel, AFailureShowsItsRollbackAndReportAndSavesNothing)
{
    BusyTracker busy;
    int commits = 0;
    // The lambda ends in a throw and has no return statement, so its return type must be written
    // out; deduced, it would be void and would not fit apply.
    TemplateRunModel model(
        {.apply = [](const auto&, const auto&, const auto&,
                     const TemplateExecutor::Progress& report) -> TemplateReport {
             report(progress(0, 2, "Write index.php", RecipeProgress::State::done));
             // The total grows from 2 to 3 here. Three rows are expected afterwards with row 0
             // blank, so "Write index.php", filled in under the old total, does not survive.
             report(progress(1, 3, "Create database shop_test", RecipeProgress::State::failed, "access denied"));
             report(rollback(RecipeProgress::State::running));
             report(rollback(RecipeProgress::State::done));
             // The error brings its own report along, and that is where model.report() gets
             // rolledBack from, as apply returns nothing. The text says step 2 for index 1 because
             // it counts from 1.
             throw TemplateError::applyFailed("Step 2 (Create database shop_test) failed: access denied",
                                              {.rolledBack = {"index.php"}});
         },
         .commit =
             [&](const auto&, const auto&, const auto&) {
                 ++commits;
                 return TemplateApplyService::CommitOutcome{.needed = true};
             },
         .busy = &busy});
    QList<bool> rollingBack;
    QObject::connect(&model, &TemplateRunModel::changed, [&] { rollingBack.append(model.rollingBack()); });
    awaitTask(model.run(phpTemplate(), shop(), {}));

    ASSERT_EQ(model.steps().size(), 3);
    EXPECT_EQ(model.steps()[0], ProgressRow{});
    // The rollback reports came later with the same index, yet the row must go on showing the
    // failure and its reason.
    EXPECT_EQ(model.steps()[1].state, StepState::failed("access denied"));
    EXPECT_TRUE(rollingBack.contains(true));
    EXPECT_FALSE(model.rollingBack());
    EXPECT_EQ(model.errorMessage(), "Step 2 (Create database shop_test) failed: access denied");
    ASSERT_TRUE(model.report());
    EXPECT_THAT(model.report()->rolledBack, ElementsAre("index.php"));
    EXPECT_EQ(commits, 0);
    EXPECT_FALSE(busy.isBusy());
}

// Commit hands back its failure as a value instead of throwing. By then the files exist, so the
// report must stay readable beside the error, and the run counts as finished all the same.
TEST(TemplateRunModel, AFailedSaveKeepsTheReport)
{
    BusyTracker busy;
    TemplateRunModel model({.apply = [](const auto&, const auto&, const auto&,
                                        const auto&) { return TemplateReport{.created = {"index.php"}}; },
                            .commit =
                                [](const auto&, const auto&, const QString& name) {
                                    return TemplateApplyService::CommitOutcome{
                                        .needed = true,
                                        .failure = TemplateApplyService::CommitError::siteRemoved(name)};
                                },
                            .busy = &busy});
    awaitTask(model.run(phpTemplate(), shop(), {}));
    EXPECT_THAT(model.errorMessage().value_or("").toStdString(),
                testing::StartsWith("The site 'shop.test' was removed meanwhile."));
    ASSERT_TRUE(model.report());
    EXPECT_THAT(model.report()->created, ElementsAre("index.php"));
    EXPECT_TRUE(model.finished());
}

TEST(TemplateRunModel, PointsTheSiteAsListedAtTheNewFolderOrSaysWhatWasKept)
{
    const Domain listed = shop();
    const Domain blog = site("blog.test");
    // Differs from the listed site in its path alone. The lists are compared as whole Domain
    // values, so a commit that touched another field would fail the first case.
    Domain atPublic = listed;
    atPublic.path = "/Users/alice/Sites/shop/public";
    // The expected message is put together as kept, then the cause, then retry, so that the two
    // failing cases differ in the cause alone.
    const QString kept = "The template was applied: its files, database and PHP environment are kept and were not "
                         "rolled back. Updating the site's Apache configuration failed: ";
    const QString retry = " Save the site once from the app (Edit, then Save Changes) or run `vnta php <site> "
                          "<version>` to retry. The site's folder must be /Users/alice/Sites/shop/public; set it in "
                          "Edit if it is not.";
    // One change made to the stored list before the run, with the list and message expected after
    // it; no message means that the save succeeded.
    struct Case {
        const char* name;
        std::function<void(StoredSites&)> meanwhile;
        QList<Domain> after;
        std::optional<QString> error;
    };
    for (const auto& [name, meanwhile, after, error] : {
             Case{"vnta added a site meanwhile",
                  [&](StoredSites& files) { files.onDisk.append(blog); },
                  {atPublic, blog},
                  std::nullopt},
             Case{"vnta removed the site meanwhile",
                  [&](StoredSites& files) { files.onDisk = {blog}; },
                  {blog},
                  "The site 'shop.test' was removed meanwhile. The template was applied (files, database and PHP "
                  "environment are kept), nothing was saved."},
             Case{"Apache refused the list",
                  [](StoredSites& files) { files.failures = 1; },
                  {listed},
                  kept + "Apache refused the new list." + retry},
             Case{"the list does not read",
                  [](StoredSites& files) { files.unreadableBecause = "The vhosts file cannot be read."; },
                  {listed},
                  kept + "The vhosts file cannot be read." + retry},
         }) {
        SCOPED_TRACE(name);
        StoredSites files;
        files.onDisk = {listed};
        meanwhile(files);
        BusyTracker busy;
        TemplateRunModel model(
            {.apply = [&](const auto&, const auto&, const auto&,
                          const auto&) { return TemplateReport{.newDocroot = atPublic.path}; },
             .commit =
                 [&files](const TemplateReport& report, const SiteTemplate& siteTemplate, const QString& siteName) {
                     // Commit gets the site's name, not the Domain given to run, so it has to find
                     // the site in the list as it stands now. That is what keeps blog.test when it
                     // was added meanwhile.
                     return TemplateApplyService::commit(files, report, siteTemplate, siteName);
                 },
             .busy = &busy});
        awaitTask(model.run(phpTemplate(), shop(), {}));
        files.unreadableBecause.reset();
        // In both failing cases the list still holds the old path: a save that did not go through
        // leaves nothing half changed.
        EXPECT_EQ(files.onDisk, after);
        EXPECT_EQ(model.errorMessage(), error);
    }

    // A template that gives the site neither another folder nor PHP of its own saves nothing.
    StoredSites files;
    files.onDisk = {listed};
    // No BusyTracker is passed here, so a run must also work without one.
    TemplateRunModel model(
        {.apply = [](const auto&, const auto&, const auto&, const auto&) { return TemplateReport{}; },
         .commit =
             [&files](const TemplateReport& report, const SiteTemplate& siteTemplate, const QString& siteName) {
                 return TemplateApplyService::commit(files, report, siteTemplate, siteName);
             }});
    awaitTask(model.run(TemplateCatalog::find(TemplateCatalog::builtIn(), "static-html").value(), shop(), {}));
    EXPECT_EQ(files.saves, 0);
    EXPECT_FALSE(model.errorMessage());
}
