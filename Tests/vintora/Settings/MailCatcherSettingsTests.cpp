#include "vintora/Settings/MailCatcherSettings.h"

#include "Kit/EventLoop.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Support/Error.h"
#include "vintora/Controls/RecipeProgressList.h"
#include "vintora/Kit/AwaitTask.h"
#include "vintora/Kit/Finding.h"
#include "vintora/Mail/MailCatcherModel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <gmock/gmock.h>

using namespace std::chrono_literals;

namespace {

// A Mac whose catcher the test switches on and off, and whose install fails at the formula it is told to fail.
struct Mac {
    bool installed = false;
    bool running = false;
    QString failing;
    ConfigStore* config = nullptr;

    MailCatcherModel::Services services()
    {
        return {.isBinaryInstalled = [this] { return installed; },
                .isRunning = [this] { return running; },
                .unreadCount = [] { return 0; },
                .deleteMailFromRemovedSites = [](const QSet<QString>&) { return QStringList(); },
                .resyncPools = [] {},
                .catcherEnabled = [this] { return config->config().mailCatcherEnabled(); },
                .storeEnabled =
                    [this](bool on) { config->update([on](AppConfiguration& c) { c.setMailCatcherEnabled(on); }); },
                .appIsActive = [] { return true; },
                .recipes = recipes(),
                .pollInterval = 1h,
                .answerWait = 1ms};
    }

    RecipeServices recipes()
    {
        struct Executor : RecipeExecuting {
            explicit Executor(Mac& mac)
                : mac(mac)
            {
            }
            void execute(const RecipeStep& step) override
            {
                if (!mac.failing.isEmpty() && step.payload() == mac.failing)
                    throw Error("no bottle for " + mac.failing);
                mac.installed = mac.running = true;
            }
            Mac& mac;
        };
        return {.executor = [this] { return std::make_unique<Executor>(*this); },
                .isSatisfied = [](const RecipeStep&) { return false; }};
    }
};

struct Section {
    TemporaryFolder home;
    ConfigStore config{{.file = home.file("config.json"),
                        .brewPrefix = "/opt/homebrew",
                        .machine = "arm64",
                        .fileExists = [](const QString&) { return false; }}};
    Mac mac{.config = &config};
    MailCatcherModel model{mac.services()};
    RecipeRunModel& install = model.install();
    MailCatcherSettings view{config, model, install, [] { return true; }};
};

} // namespace

TEST(MailCatcherSettings, StatusRowFollowsTheCatcher)
{
    struct Case {
        const char* name;
        bool installed, running;
        int unread;
        bool homebrew;
        MailCatcherRow row;
    };
    const auto row = [](const char* status, ThemeToken dot, std::optional<QString> action) {
        return MailCatcherRow{.status = QString::fromUtf8(status), .dot = dot, .action = std::move(action)};
    };
    for (const auto& [name, installed, running, unread, homebrew, expected] : {
             Case{"missing", false, false, 0, true, row("Not installed", ThemeToken::textMuted, "Install & Start")},
             Case{"no Homebrew", false, false, 0, false, row("Not installed", ThemeToken::textMuted, std::nullopt)},
             Case{"stopped", true, false, 0, true, row("Installed, not running", ThemeToken::statusWarn, "Start")},
             Case{"no mail", true, true, 0, true, row("Running", ThemeToken::statusOK, std::nullopt)},
             Case{"unread mail", true, true, 12, true, row("Running · 12 unread", ThemeToken::statusOK, std::nullopt)},
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(mailCatcherRow(installed, running, unread, homebrew), expected);
    }
}

TEST(MailCatcherSettings, SwitchStartsOnAndStoresTheChoice)
{
    Section section;
    auto* toggle = section.view.findChild<QCheckBox*>();
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isChecked());
    toggle->click();
    ASSERT_TRUE(processEventsUntil([&] { return section.config.config().mailCatcherEnabledFlag == false; }));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(shownButton(section.view, "Open in Browser")->isEnabled());
}

TEST(MailCatcherSettings, InstallShowsItsStepsOnlyWhileRunningOrFailed)
{
    Section section;
    section.view.show();
    section.mac.failing = "mailpit";
    ASSERT_TRUE(shownButton(section.view, "Install && Start"));
    EXPECT_FALSE(awaitTask(section.model.installAndStart()));
    const auto* progress = section.view.findChild<RecipeProgressList*>();
    EXPECT_TRUE(progress->isVisibleTo(&section.view));
    EXPECT_EQ(progress->rows().size(), 2);
    ASSERT_TRUE(section.install.errorMessage());
    EXPECT_TRUE(showsLabel(section.view, *section.install.errorMessage()));
    EXPECT_EQ(section.model.installError(), section.install.errorMessage());

    section.mac.failing.clear();
    EXPECT_TRUE(awaitTask(section.model.installAndStart()));
    EXPECT_FALSE(progress->isVisibleTo(&section.view));
    EXPECT_TRUE(showsLabel(section.view, "Running"));
    EXPECT_FALSE(shownButton(section.view, "Start"));
    EXPECT_TRUE(shownButton(section.view, "Open in Browser")->isEnabled());
}
