#include "Kit/EventLoop.h"
#include "VintoraCore/Sites/ApacheStatusMonitor.h"
#include "vintora/Kit/FakeDialogs.h"
#include "vintora/Status/ApacheFailureBanner.h"
#include "vintora/Status/ApacheStatusChip.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include <atomic>

using namespace std::chrono_literals;

TEST(ApacheStatusChip, TheFirstStateThatHoldsNamesTheChip)
{
    struct Case {
        const char* name;
        ApacheStatusReading reading;
        ApacheChipLook look;
    };
    const QString summary = "Syntax error on line 3";
    for (const auto& [name, reading, look] : {
             Case{"failure outranks a running Apache and a conflict",
                  {.failureSummary = summary, .systemApacheConflict = true, .isRunning = true},
                  {.label = "Apache config error", .dot = ThemeToken::statusError, .help = summary}},
             Case{"macOS's Apache beside the managed one",
                  {.systemApacheConflict = true, .otherAccountLive = true, .isRunning = true},
                  {.label = "Port 80 conflict", .dot = ThemeToken::statusWarn}},
             Case{"another account live",
                  {.otherAccountLive = true, .isRunning = true},
                  {.label = "Another account's sites are live", .dot = ThemeToken::statusWarn}},
             Case{"running, reloaded",
                  {.isRunning = true, .lastReloadAgo = "2m ago"},
                  {.label = "Apache running", .dot = ThemeToken::statusOK, .suffix = "· 2m ago"}},
             Case{"stopped, never reloaded", {}, {.label = "Apache stopped", .dot = ThemeToken::statusError}},
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(chipLook(reading), look);
    }
}

TEST(ApacheStatusChip, FollowsTheMonitorAndShowsTheFailureAsItsHelp)
{
    std::atomic<bool> running = false;
    ApacheStatusMonitor monitor({
        .httpdPrograms = [&] { return running ? QStringList{"/opt/homebrew/opt/httpd/bin/httpd"} : QStringList{}; },
        .vhostsPath = [] { return QStringLiteral("/opt/homebrew/etc/httpd/extra/httpd-vhosts.conf"); },
        .isConverted = [] { return false; },
        .activeAccount = [] { return std::optional<QString>(); },
        .userName = "alice",
        .configTest = [] { return std::optional<ApacheConfigDiagnostics::TestResult>(); },
        .diagnose =
            [](const QString& output) {
                return std::optional(
                    ApacheConfigDiagnosis{.rawOutput = output, .summary = "<b>bad</b>", .hints = {"x"}});
            },
        .pollInterval = 1h,
        .repollDelay = 1h,
    });
    FakeDialogs dialogs;
    ApacheStatusChip chip(monitor, dialogs);
    EXPECT_EQ(chip.look().label, "Apache stopped");

    running = true;
    monitor.refreshNow();
    ASSERT_TRUE(processEventsUntil([&] { return chip.look().label == "Apache running"; }));
    EXPECT_TRUE(chip.toolTip().isEmpty());

    monitor.recordRestartFailure("AH00526: Syntax error");
    ASSERT_TRUE(processEventsUntil([&] { return chip.look().label == "Apache config error"; }));
    // The summary quotes Apache, so it must never be read as markup.
    EXPECT_EQ(chip.toolTip(), "&lt;b&gt;bad&lt;/b&gt;");
    EXPECT_EQ(chip.accessibleName(), "Apache config error");
}

namespace {

QStringList visibleButtons(const QWidget& banner)
{
    QStringList texts;
    for (const QPushButton* button : banner.findChildren<QPushButton*>()) {
        if (button->isVisibleTo(&banner))
            texts << button->text() + (button->isDefault() ? "*" : "");
    }
    return texts;
}

} // namespace

TEST(ApacheFailureBanner, TitlesTheBrokenSiteAndPutsResolveFirstOnlyWhenOffered)
{
    const ApacheConfigDiagnosis plain{.rawOutput = "out", .summary = "bad", .hints = {"Look at line 3."}};
    ApacheConfigDiagnosis named = plain;
    named.affectedDomain = "shop.test";
    EXPECT_EQ(failureTitle(plain), "Apache failed to restart");
    EXPECT_EQ(failureTitle(named), "Apache failed to restart — shop.test is broken");

    ApacheFailureBanner banner;
    banner.present(plain, false);
    EXPECT_THAT(visibleButtons(banner), testing::ElementsAre("Re-check*", "Show Output", "Dismiss"));
    banner.present(named, true);
    EXPECT_THAT(visibleButtons(banner), testing::ElementsAre("Resolve…*", "Re-check", "Show Output", "Dismiss"));
}

TEST(ApacheFailureBanner, ButtonsEmitAndShowOutputOpensAndClosesTheRawOutput)
{
    ApacheFailureBanner banner;
    banner.present({.rawOutput = "AH00526: line 3", .summary = "bad", .hints = {"h"}}, true);
    banner.show();
    int resolves = 0, rechecks = 0, dismissals = 0;
    QObject::connect(&banner, &ApacheFailureBanner::resolveRequested, [&] { ++resolves; });
    QObject::connect(&banner, &ApacheFailureBanner::recheckRequested, [&] { ++rechecks; });
    QObject::connect(&banner, &ApacheFailureBanner::dismissRequested, [&] { ++dismissals; });
    const auto click = [&](const QString& text) {
        for (QPushButton* button : banner.findChildren<QPushButton*>()) {
            if (button->text() == text)
                QTest::mouseClick(button, Qt::LeftButton);
        }
    };
    click("Resolve…");
    click("Re-check");
    click("Dismiss");
    EXPECT_EQ(std::tuple(resolves, rechecks, dismissals), std::tuple(1, 1, 1));

    click("Show Output");
    ASSERT_TRUE(banner.outputPopover());
    EXPECT_THAT(banner.outputPopover()->findChild<QPlainTextEdit*>()->toPlainText(), "AH00526: line 3");
    banner.outputPopover()->close();
    ASSERT_TRUE(processEventsUntil([&] { return !banner.outputPopover(); }));
}
