#include "Kit/EventLoop.h"
#include "Kit/StoredSites.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Support/ConfigFileManagerErrors.h"
#include "vintora/App/SiteChanges.h"
#include "vintora/Controls/WindowDialogs.h"
#include "vintora/Detail/SiteHealthSheet.h"
#include "vintora/Kit/AwaitTask.h"
#include "vintora/Kit/CommandedWindow.h"
#include "vintora/MainWindow/EmptyState.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <gmock/gmock.h>

namespace {

// The save of the case throws `refusal`, where it has one.
void refuseTheSave(StoredSites& files, const std::exception_ptr& refusal)
{
    if (!refusal)
        return;
    files.refusal = refusal;
    files.failures = 1;
}

QStringList textsOf(QWidget* dialog)
{
    QStringList texts;
    if (dialog)
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            texts.append(label->text());
    return texts;
}

// The titles and lines of each empty state that its pane shows now.
QStringList shownEmptyStates(const MainWindow& window)
{
    QStringList texts;
    for (EmptyState* state : window.findChildren<EmptyState*>()) {
        const auto* pane = qobject_cast<const QStackedWidget*>(state->parentWidget());
        if (pane && pane->currentWidget() == state)
            texts += textsOf(state);
    }
    return texts;
}

void closeDialogOf(MainWindow& window)
{
    qobject_cast<QDialog*>(window.dialogs().current())->reject();
    EXPECT_TRUE(processEventsUntil([&] { return window.dialogs().current() == nullptr; }));
}

} // namespace

TEST(WindowSaves, AReloadARestartAndARefusedRestartAskAboutTheMissingFolders)
{
    struct Case {
        const char* name;
        Command command;
        std::exception_ptr refusal;
        int asked;
    };
    for (const auto& [name, command, refusal, asked] : {
             Case{"reload", Command::reloadConfig, nullptr, 1},
             Case{"restart", Command::restartApache, nullptr, 1},
             // Apache's refusal goes to the status chip; a missing folder is one reason for it.
             Case{"refused restart", Command::restartApache,
                  std::make_exception_ptr(ApacheRestartFailed("AH00112: DocumentRoot does not exist")), 1},
             Case{"cancelled password prompt", Command::reloadConfig,
                  std::make_exception_ptr(AppleScriptFailed("The password dialog was cancelled.")), 0},
         }) {
        SCOPED_TRACE(name);
        TemporaryFolder folder;
        StoredSites files;
        files.onDisk = {Domain{.name = "gone.test", .path = folder.file("gone")}};
        refuseTheSave(files, refusal);
        CommandedWindow shown(files);
        MainWindow& window = shown.window;
        awaitTask(shown.sites.reload());
        shown.commands.carryOut(command);
        const auto healthSheet = [&] { return window.findChild<SiteHealthSheet*>(); };
        EXPECT_TRUE(
            processEventsUntil([&] { return !shown.saves.isBusy() && (healthSheet() || window.dialogs().current()); }));
        EXPECT_EQ(healthSheet() ? 1 : 0, asked);
        if (healthSheet())
            healthSheet()->reject();
        if (window.dialogs().current())
            closeDialogOf(window);
    }
}

TEST(WindowSaves, ASaveWhoseCertificateFailedStandsAndSaysSo)
{
    StoredSites files;
    CommandedWindow shown(files);
    MainWindow& window = shown.window;
    EXPECT_TRUE(shown.commands.reportSave(
        {.saved = true, .certificateWarning = "The HTTPS certificate could not be updated: mkcert failed"}));
    ASSERT_TRUE(processEventsUntil([&] { return window.dialogs().current() != nullptr; }));
    EXPECT_THAT(textsOf(window.dialogs().current()),
                testing::ElementsAre("Action Failed", "The HTTPS certificate could not be updated: mkcert failed"));
    closeDialogOf(window);
}

TEST(WindowSaves, OnlyARestartThatWentLiveIsAnnounced)
{
    struct Case {
        const char* name;
        Command command;
        std::exception_ptr refusal;
        QStringList spoken;
    };
    for (const auto& [name, command, refusal, spoken] : {
             Case{"restart", Command::restartApache, nullptr, {"Apache restarted"}},
             Case{"reload", Command::reloadConfig, nullptr, {}},
             Case{"refused restart",
                  Command::restartApache,
                  std::make_exception_ptr(ApacheRestartFailed("AH00526: Syntax error")),
                  {}},
         }) {
        SCOPED_TRACE(name);
        StoredSites files;
        refuseTheSave(files, refusal);
        CommandedWindow shown(files);
        MainWindow& window = shown.window;
        shown.commands.carryOut(command);
        EXPECT_TRUE(processEventsUntil([&] { return !shown.saves.isBusy(); }));
        QStringList announced;
        if (const auto* notice = window.findChild<QLabel*>(QStringLiteral("announcement")))
            announced.append(notice->accessibleName());
        EXPECT_EQ(announced, spoken);
    }
}

TEST(WindowSaves, AListThatCannotBeReadShowsWhyAndNoSaveWritesOverIt)
{
    const QString why = "Could not read /opt/homebrew/etc/httpd/extra/httpd-vhosts.conf: Permission denied";
    StoredSites files;
    files.onDisk = {Domain{.name = "shop.test", .path = "/Users/alice/Sites/shop"}};
    files.unreadableBecause = why;
    CommandedWindow shown(files);
    MainWindow& window = shown.window;
    window.show();
    awaitTask(shown.sites.reload());
    EXPECT_THAT(shownEmptyStates(window),
                testing::AllOf(testing::Contains("The Sites Cannot Be Read"), testing::Contains(why),
                               testing::Not(testing::Contains("No Local Sites"))));

    for (const Command command : {Command::reloadConfig, Command::restartApache}) {
        shown.commands.carryOut(command);
        ASSERT_TRUE(processEventsUntil([&] { return !shown.saves.isBusy() && window.dialogs().current(); }));
        EXPECT_THAT(textsOf(window.dialogs().current()), testing::Contains(why));
        closeDialogOf(window);
    }
    awaitTask(applySiteChange(&shown.commands, {.site = {.name = "blog.test", .path = "/Users/alice/Sites/blog"}}));
    ASSERT_TRUE(processEventsUntil([&] { return window.dialogs().current() != nullptr; }));
    closeDialogOf(window);
    EXPECT_EQ(files.saves, 0);
    EXPECT_THAT(files.onDisk, testing::SizeIs(1));

    files.unreadableBecause.reset();
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == "Try Again" && button->isVisible())
            button->click();
    }
    EXPECT_TRUE(processEventsUntil([&] { return shown.sites.domains().size() == 1; }));
    EXPECT_FALSE(shown.sites.unreadable());
}
