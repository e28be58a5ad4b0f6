/*
 * Takes a template from its plan to the finished run, first in the model and then in the sheet
 * that shows it, with planning and running replaced by lambdas. A plan ends as refused or ready,
 * or goes straight on to running and done when automatic applying is asked for and no change needs
 * a confirmation. The notices are checked on previews built by hand. The sheet tests block a
 * service on a promise, so that a short phase lasts until it has been looked at.
 */
#include "VintoraCore/Templates/TemplateError.h"
#include "vintora/Controls/RecipeProgressList.h"
#include "vintora/Kit/AwaitTask.h"
#include "vintora/Kit/Finding.h"
#include "vintora/Templates/TemplatePreviewSheet.h"
#include "vintora/Templates/TemplateSheetModel.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gmock/gmock.h>

#include <future>

using Phase = TemplateSheetModel::Phase;
using Preview = TemplateApplyService::Preview;

namespace {

TemplateRequestInput request(bool autoApply, bool justAdded)
{
    TemplateRequestInput input;
    input.domain.name = "shop.test";
    input.domain.path = "/Users/alice/Sites/shop";
    input.siteTemplate.id = "wordpress";
    input.siteTemplate.title = "WordPress";
    input.autoApply = autoApply;
    input.justAdded = justAdded;
    return input;
}

// An empty unsupported lets planning go on to preview, which may return a plan or throw. Both
// arguments are captured by value because the services are used after this function has returned.
TemplatePlanServices planning(std::optional<QString> unsupported, std::function<Preview()> preview)
{
    return {.unsupported = [unsupported](const auto&, const auto&) { return unsupported; },
            .preview = [preview](const auto&, const auto&, const auto&, bool) { return preview(); },
            .databasePrefix = [] { return QString(); }};
}

// The counter is dereferenced when apply is called, so null may be passed just where the caller
// replaces apply, as the last test does.
TemplateRunServices running(int* applied)
{
    // Static because the services keep a pointer to it beyond this call. All models built here
    // therefore share one tracker.
    static BusyTracker busy;
    return {.apply =
                [applied](const auto&, const auto&, const auto&, const auto&) {
                    ++*applied;
                    return TemplateReport{.notes = {"Open the site to finish the installer."}};
                },
            .commit = [](const auto&, const auto&,
                         const auto&) { return TemplateApplyService::CommitOutcome{.needed = true}; },
            .busy = &busy};
}

Preview planned(QList<PlannedChange> changes)
{
    Preview preview;
    preview.domain.path = "/Users/alice/Sites/shop";
    preview.changes = std::move(changes);
    return preview;
}

} // namespace

TEST(TemplateSheetModel, RefusesWithTheReasonAndSaysWhenTheSiteWasAddedWithoutTheTemplate)
{
    int applied = 0;
    struct Case {
        const char* name;
        std::optional<QString> unsupported;
        bool justAdded;
        QString refusal;
    };
    // In the first case preview would throw as well, so seeing this text shows that the
    // unsupported reason takes precedence.
    const QString offloaded = "This site is offloaded to an external drive. Restore it before applying a template.";
    for (const auto& [name, unsupported, justAdded, refusal] : {
             Case{"unsupported, no suffix even when just added", offloaded, true, offloaded},
             Case{"planning fails for an existing site", {}, false, "The database 'shop' already exists."},
             Case{"planning fails for a site just added",
                  {},
                  true,
                  "The database 'shop' already exists. The site was added without the template."},
         }) {
        SCOPED_TRACE(name);
        // Automatic applying is on in each case, so the zero count after the loop shows that the
        // refusal is what held the run back.
        TemplateSheetModel model(
            request(true, justAdded), {},
            planning(unsupported, []() -> Preview { throw Error("The database 'shop' already exists."); }),
            running(&applied));
        awaitTask(model.plan());
        EXPECT_EQ(model.phase(), Phase::refused);
        EXPECT_EQ(model.refusal(), refusal);
        EXPECT_TRUE(model.canClose());
    }
    EXPECT_EQ(applied, 0);
}

TEST(TemplateSheetModel, AppliesAtOnceOnlyWhenNothingNeedsConfirming)
{
    int applied = 0;
    int reported = 0;
    // The two requests are equal and just the planned change differs: installing with Homebrew
    // waits for a confirmation, creating the site's folder does not.
    TemplateSheetModel waits(
        request(true, true), [&] { ++reported; },
        planning({}, [] { return planned({PlannedChange::brewInstall("php")}); }), running(&applied));
    awaitTask(waits.plan());
    EXPECT_EQ(waits.phase(), Phase::ready);
    EXPECT_EQ(applied, 0);

    TemplateSheetModel goes(
        request(true, true), [&] { ++reported; },
        planning({}, [] { return planned({PlannedChange::createFolder("/Users/alice/Sites/shop")}); }),
        running(&applied));
    awaitTask(goes.plan());
    EXPECT_EQ(goes.phase(), Phase::done);
    EXPECT_EQ(applied, 1);
    // The callback runs once for the model that finished and not for the one still waiting, since
    // both count into the same variable.
    EXPECT_EQ(reported, 1);
}

TEST(TemplateSheetModel, SaysWhatThePlanReplacesAndWhichDatabaseItChose)
{
    Preview preview = planned({PlannedChange::createDatabase("shop_test_2")});
    EXPECT_EQ(readyNotice(preview).text, "Nothing existing is overwritten");
    SiteEnvironment environment;
    environment.phpVersion = "8.2";
    environment.iniOverrides = {{"memory_limit", "512M"}};
    preview.replacedEnvironment = environment;
    EXPECT_EQ(readyNotice(preview).text, "Replaces the site's current PHP environment (PHP 8.2, 1 ini override). "
                                         "Existing files are not overwritten.");
    // Zero takes the plural, unlike the single override above, and is still spelled out.
    preview.replacedEnvironment->iniOverrides.clear();
    EXPECT_THAT(readyNotice(preview).text.toStdString(), testing::HasSubstr("0 ini overrides"));

    // With no name asked for, shop.test leads to shop_test. The plan settled on shop_test_2, and
    // that difference is what the notice explains.
    EXPECT_EQ(databaseNotice(preview, {}, "shop.test", ""),
              "The database is named shop_test_2 because shop_test already exists.");
    // Here the user asked for shop_test_2 and got it, so there is nothing to explain.
    TemplateOptions pro;
    pro.mode = SiteEnvironment::Mode::pro;
    pro.databaseName = "shop_test_2";
    EXPECT_FALSE(databaseNotice(preview, pro, "shop.test", ""));
}

TEST(TemplatePreviewSheet, OffersOnlyCloseOnceRefusedAndCannotBeClosedWhilePlanning)
{
    int applied = 0;
    QWidget window;
    // The plan waits until the sheet has been asked to close, however soon the machine could finish it.
    std::promise<void> closing;
    TemplatePlanServices services = planning({}, [] { return planned({}); });
    // The future is shared because std::function needs a callable that can be copied, and a plain
    // std::future can only be moved.
    services.unsupported = [asked = closing.get_future().share()](const auto&, const auto&) {
        asked.wait();
        return std::optional<QString>("This site is offloaded to an external drive. Restore it before applying a "
                                      "template.");
    };
    TemplatePreviewSheet sheet(request(false, false), {}, &window, services, running(&applied));
    sheet.open();
    EXPECT_EQ(sheet.model().phase(), Phase::planning);
    // The request to close must be ignored at this point, as the plan is still blocked on the
    // promise.
    sheet.reject();
    EXPECT_TRUE(sheet.isVisible());
    closing.set_value();
    ASSERT_TRUE(processEventsUntil([&] { return sheet.model().phase() == Phase::refused; }));
    EXPECT_EQ(shownButtonTitles(sheet), QStringList{"Close"});
}

TEST(TemplatePreviewSheet, TheRunningStepsStandAtTheTopWithoutAScrollBar)
{
    QWidget window;
    window.show();
    std::promise<void> finish;
    // Null is fine here because the apply that would count through it is replaced on the next
    // line.
    TemplateRunServices services = running(nullptr);
    services.apply = [ended = finish.get_future().share()](const auto&, const auto&, const auto&, const auto&) {
        // Apply has to run off the GUI thread: the test goes on processing events while this wait
        // blocks, and lets it go only further down.
        ended.wait();
        return TemplateReport{};
    };
    // Automatic applying with nothing but a folder to create takes the sheet from planning to
    // running without a click.
    TemplatePreviewSheet sheet(
        request(true, false), {}, &window,
        planning({}, [] { return planned({PlannedChange::createFolder("/Users/alice/Sites/shop")}); }), services);
    sheet.open();
    ASSERT_TRUE(processEventsUntil([&] { return sheet.model().phase() == Phase::running; }));
    // Lets layout events still queued after the change of phase take effect before heights and
    // scroll bars are measured.
    QCoreApplication::processEvents();
    auto* steps = sheet.findChild<RecipeProgressList*>();
    ASSERT_TRUE(steps && steps->isVisible());
    EXPECT_LE(steps->height(), steps->sizeHint().height()) << "the rows are spread over the page";
    for (QScrollArea* area : sheet.findChildren<QScrollArea*>())
        if (area->isVisible())
            EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    // Apply must be released before the test ends, or the run would never reach done.
    finish.set_value();
    ASSERT_TRUE(processEventsUntil([&] { return sheet.model().phase() == Phase::done; }));
}
