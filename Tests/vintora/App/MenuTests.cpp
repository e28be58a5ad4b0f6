#include "Kit/EventLoop.h"
#include "Kit/StoredSites.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Records/OffloadRecordStore.h"
#include "vintora/App/AppMenus.h"
#include "vintora/App/DockMenu.h"
#include "vintora/App/ShellParts.h"
#include "vintora/Controls/WindowDialogs.h"
#include "vintora/Kit/AwaitTask.h"
#include "vintora/Kit/CommandedWindow.h"
#include "vintora/Kit/ListedSites.h"
#include "vintora/MainWindow/MainWindow.h"
#include "vintora/Models/CommandBus.h"
#include "vintora/Models/SiteAddress.h"
#include "vintora/Models/SiteListModel.h"
#include "vintora/Theme/Look.h"
#include "vintora/Theme/TextScaleStore.h"
#include "vintora/Theme/ThemeStore.h"

#include <QApplication>
#include <QDialog>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gmock/gmock.h>

#include <string_view>

namespace {

QAction* actionNamed(QMenuBar& bar, const QString& title)
{
    for (QAction* top : bar.actions()) {
        for (QAction* action : top->menu()->actions()) {
            if (action->text() == title)
                return action;
        }
    }
    return nullptr;
}

struct Keys {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Pressed where the user's keys go: the sidebar has the focus.
void press(QWidget& window, Keys keys)
{
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, keys.key, keys.modifiers);
}

} // namespace

TEST(AppMenus, EveryShortcutReachesItsItemInTheWindow)
{
    TemporaryFolder folder;
    ListedSites files;
    files.onDisk = {{.name = "shop.test", .path = folder.write("shop/index.html", "s").section('/', 0, -2)},
                    {.name = "away.test", .path = folder.file("away")}};
    SiteListModel sites(files);
    MainWindow window(sites);
    int settingsShown = 0;
    int helpShown = 0;
    installMenus(*window.menuBar(), window,
                 {.showSettings = [&] { ++settingsShown; }, .showCommandLineHelp = [&] { ++helpShown; }});
    // The window would carry the commands out on the live services (the hosts file, the browser...): here it is
    // enough that each one is posted.
    QObject::disconnect(&CommandBus::shared(), nullptr, &window, nullptr);
    std::optional<Command> posted;
    QObject::connect(&CommandBus::shared(), &CommandBus::posted, &window, [&](Command command) {
        posted = command;
        CommandBus::shared().clear();
    });
    awaitTask(sites.reload());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.findChild<QListView*>(QStringLiteral("sidebar"))->setFocus();
    window.select("shop.test");

    const Qt::KeyboardModifiers command = Qt::ControlModifier;
    const Qt::KeyboardModifiers shifted = Qt::ControlModifier | Qt::ShiftModifier;
    struct Case {
        const char* name;
        Keys keys;
        Command posts;
    };
    const auto expectPosts = [&](std::initializer_list<Case> cases) {
        for (const auto& [name, keys, expected] : cases) {
            SCOPED_TRACE(name);
            posted.reset();
            press(window, keys);
            EXPECT_EQ(posted, expected);
        }
    };
    expectPosts({{"⌘N", {Qt::Key_N, command}, Command::addDomain},
                 {"⇧⌘S", {Qt::Key_S, shifted}, Command::backup},
                 {"⇧⌘I", {Qt::Key_I, shifted}, Command::restoreBackup},
                 {"⌘↩", {Qt::Key_Return, command}, Command::openInBrowser},
                 {"⇧⌘O", {Qt::Key_O, shifted}, Command::openInFinder},
                 {"⇧⌘T", {Qt::Key_T, shifted}, Command::openInTerminal},
                 {"⌘E", {Qt::Key_E, command}, Command::editDomain},
                 {"⇧⌘L", {Qt::Key_L, shifted}, Command::viewErrorLog},
                 {"⇧⌘X", {Qt::Key_X, shifted}, Command::offloadDomain},
                 {"⇧⌘K", {Qt::Key_K, shifted}, Command::recoverOffload},
                 {"⌘⌫", {Qt::Key_Backspace, command}, Command::removeDomain},
                 {"⌘R", {Qt::Key_R, command}, Command::reloadConfig},
                 {"⇧⌘R", {Qt::Key_R, shifted}, Command::restartApache},
                 {"⇧⌘H", {Qt::Key_H, shifted}, Command::auditHosts}});

    // Restoring needs an offloaded site.
    OffloadRecordStore::shared().setRecords({{"away.test", OffloadRecord{.domainName = "away.test"}}});
    window.select("away.test");
    expectPosts({{"⇧⌘U", {Qt::Key_U, shifted}, Command::restoreDomain}});
    OffloadRecordStore::shared().setRecords({});

    TextScaleStore& scale = TextScaleStore::shared();
    scale.setScale(1.0);
    struct Acting {
        const char* name;
        Keys keys;
        std::function<bool()> done;
    };
    for (const auto& [name, keys, done] :
         {Acting{"⌘+", {Qt::Key_Plus, command}, [&] { return scale.scale() == 1.08; }},
          Acting{"⌘= as the key under ⌘+", {Qt::Key_Equal, command}, [&] { return scale.scale() > 1.08; }},
          Acting{"⌘0", {Qt::Key_0, command}, [&] { return scale.scale() == 1.0; }},
          Acting{"⌘-", {Qt::Key_Minus, command}, [&] { return scale.scale() < 1.0; }},
          // The keyboard map turns Shift and the slash into the question mark before shortcuts are matched.
          Acting{"⌘?", {Qt::Key_Question, command}, [&] { return helpShown == 1; }},
          Acting{"⌘,", {Qt::Key_Comma, command}, [&] { return settingsShown == 1; }},
          Acting{"⌘Q", {Qt::Key_Q, command}, [&] { return !window.isVisible(); }}}) {
        SCOPED_TRACE(name);
        press(window, keys);
        EXPECT_TRUE(done());
    }
    scale.setScale(1.0);
}

TEST(AppMenus, WithNoSiteSelectedOnlyTheItemsThatNeedNoneAreEnabledAndEachPostsItsCommand)
{
    ListedSites files;
    CommandedWindow shown(files);
    MainWindow& window = shown.window;
    installMenus(*window.menuBar(), window, {});
    for (const char* title : {"Open in Browser", "Edit Site…", "Offload to External Drive…",
                              "Restore Site from External Drive…", "Delete Site…"}) {
        SCOPED_TRACE(title);
        ASSERT_TRUE(actionNamed(*window.menuBar(), title));
        EXPECT_FALSE(actionNamed(*window.menuBar(), title)->isEnabled());
    }
    QAction* recover = actionNamed(*window.menuBar(), "Recover Offload from Drive…");
    ASSERT_TRUE(recover);
    EXPECT_TRUE(recover->isEnabled());
    EXPECT_TRUE(actionNamed(*window.menuBar(), "Check && Run Setup…"));

    std::optional<Command> posted;
    QObject::connect(&CommandBus::shared(), &CommandBus::posted, [&](Command c) { posted = c; });
    recover->trigger();
    EXPECT_EQ(posted, Command::recoverOffload);
    // The command opens the drive panel; closing it ends the recovery that waits for it.
    ASSERT_TRUE(processEventsUntil([&] { return window.dialogs().current() != nullptr; }));
    qobject_cast<QDialog*>(window.dialogs().current())->reject();
    EXPECT_TRUE(processEventsUntil([&] { return window.dialogs().current() == nullptr; }));
}

TEST(AppMenus, AReloadSeesAnOffloadOrRestoreThatAnotherProgramMade)
{
    TemporaryFolder home;
    ListedSites files;
    files.onDisk = {Domain{.name = "away.test", .path = "/Users/alice/Sites/away"}};
    files.recordsFile = home.file("offload-records.json");
    OffloadRecordStore::shared().setRecords({});
    SiteListModel sites(files);
    MainWindow window(sites);
    installMenus(*window.menuBar(), window, {});
    awaitTask(sites.reload());
    window.select("away.test");
    QAction* offload = actionNamed(*window.menuBar(), "Offload to External Drive…");
    QAction* restore = actionNamed(*window.menuBar(), "Restore Site from External Drive…");
    ASSERT_TRUE(offload && restore);
    EXPECT_TRUE(offload->isEnabled());

    // vnta offloads the site while the window is open, then restores it.
    OffloadRecords::write({{"away.test", OffloadRecord{.domainName = "away.test"}}}, *files.recordsFile);
    awaitTask(sites.reload());
    EXPECT_FALSE(offload->isEnabled());
    EXPECT_TRUE(restore->isEnabled());

    OffloadRecords::write({}, *files.recordsFile);
    awaitTask(sites.reload());
    EXPECT_TRUE(offload->isEnabled());
    EXPECT_FALSE(restore->isEnabled());
}

TEST(AppMenus, TextSizeItemsStopAtTheEnds)
{
    ListedSites files;
    SiteListModel sites(files);
    MainWindow window(sites);
    installMenus(*window.menuBar(), window, {});
    TextScaleStore& scale = TextScaleStore::shared();
    scale.setScale(1.0);
    EXPECT_FALSE(actionNamed(*window.menuBar(), "Actual Size")->isEnabled());
    actionNamed(*window.menuBar(), "Bigger")->trigger();
    EXPECT_EQ(scale.scale(), 1.08);
    scale.setScale(1.5);
    EXPECT_FALSE(actionNamed(*window.menuBar(), "Bigger")->isEnabled());
    scale.setScale(1.0);
}

TEST(AppMenus, TheFirstMenuHoldsTheApplicationsItemsAndViewComesBeforeTheSitesMenus)
{
    ListedSites files;
    SiteListModel sites(files);
    MainWindow window(sites);
    bool canCheck = false;
    int settingsShown = 0;
    installMenus(*window.menuBar(), window,
                 {.showSettings = [&] { ++settingsShown; }, .canCheckForUpdates = [&] { return canCheck; }});
    const QList<QAction*> menus = window.menuBar()->actions();
    QStringList titles;
    for (QAction* menu : menus)
        titles.append(menu->text());
    EXPECT_EQ(titles, QStringList({"Vintora", "File", "View", "Site", "Server", "Help"}));
    QStringList vintora;
    for (QAction* action : menus.first()->menu()->actions())
        vintora.append(action->text());
    EXPECT_EQ(vintora, QStringList({"Check for Updates…", "Check && Run Setup…", "", "Settings…", "", "Quit Vintora"}));

    QAction* updates = actionNamed(*window.menuBar(), "Check for Updates…");
    EXPECT_FALSE(updates->isEnabled());
    canCheck = true;
    emit menus.first()->menu()->aboutToShow();
    EXPECT_TRUE(updates->isEnabled());
    actionNamed(*window.menuBar(), "Settings…")->trigger();
    EXPECT_EQ(settingsShown, 1);
    // Nothing brings the help window yet: its item stays off rather than doing nothing.
    EXPECT_FALSE(actionNamed(*window.menuBar(), "Command-Line Help")->isEnabled());
}

TEST(AppMenus, ShowInspectorNeedsASelectedSite)
{
    ListedSites files;
    SiteListModel sites(files);
    MainWindow window(sites);
    installMenus(*window.menuBar(), window, {});
    QAction* inspector = actionNamed(*window.menuBar(), "Show Inspector");
    ASSERT_TRUE(inspector);
    EXPECT_FALSE(inspector->isEnabled());
    window.setInspectorShown(true);
    EXPECT_TRUE(inspector->isChecked());
}

TEST(DockMenu, ListsTheFirstFiveSitesOfTheFileThenNewSite)
{
    QList<Domain> seven;
    for (int i = 1; i <= 7; ++i)
        seven.append(Domain{.name = QStringLiteral("site%1.test").arg(i)});
    const auto titles = [](const QList<Domain>& domains) {
        QMenu menu;
        fillDockMenu(menu, domains);
        QStringList shown;
        for (QAction* action : menu.actions())
            shown.append(action->isSeparator() ? "—" : action->text());
        return shown;
    };
    EXPECT_EQ(titles(seven),
              QStringList({"site1.test", "site2.test", "site3.test", "site4.test", "site5.test", "—", "New Site…"}));
    EXPECT_EQ(titles({}), QStringList({"New Site…"}));

    QMenu menu;
    fillDockMenu(menu, {});
    std::optional<Command> posted;
    QObject::connect(&CommandBus::shared(), &CommandBus::posted, &menu, [&](Command c) { posted = c; });
    menu.actions().last()->trigger();
    EXPECT_EQ(posted, Command::addDomain);
}

TEST(SiteAddress, FollowsTheSSLSwitchAndRefusesWhatIsNoAddress)
{
    EXPECT_EQ(siteAddress({.name = "Shop.test", .sslEnabled = true})->toString(), "https://shop.test");
    EXPECT_EQ(siteAddress({.name = "shop.test", .sslEnabled = false})->toString(), "http://shop.test");
    EXPECT_FALSE(siteAddress({.name = "bad name.test"}));
    EXPECT_FALSE(siteAddress({.name = ""}));
}

// With VINTORA_SCREENSHOTS naming a folder, the window is drawn there in every theme at the smallest and largest
// text size, for a person to look at: with no site, and over a list that cannot be read.
TEST(Screenshots, DrawTheWindowInEveryThemeAndSize)
{
    const QString folder = qEnvironmentVariable("VINTORA_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "draws only into a folder: VINTORA_SCREENSHOTS=/tmp/shots ./test -R Screenshots";
    Look::shared().styleApplication();
    for (const char* state : {"empty", "unreadable"}) {
        StoredSites files;
        if (state == std::string_view("unreadable"))
            files.unreadableBecause =
                "Could not read /opt/homebrew/etc/httpd/extra/httpd-vhosts.conf: Permission denied";
        SiteListModel sites(files);
        MainWindow window(sites);
        installMenus(*window.menuBar(), window, {});
        window.resize(1080, 700);
        window.show();
        awaitTask(sites.reload());
        for (const Theme& theme : ThemeStore::shared().themes()) {
            ThemeStore::shared().setSelectedID(theme.id);
            for (const double step : {0.85, 1.5}) {
                TextScaleStore::shared().setScale(step);
                QApplication::processEvents();
                window.grab().save(QStringLiteral("%1/%2-%3-%4.png").arg(folder, state, theme.id).arg(step));
            }
        }
    }
    ThemeStore::shared().setSelectedID("system");
    TextScaleStore::shared().setScale(1.0);
}
