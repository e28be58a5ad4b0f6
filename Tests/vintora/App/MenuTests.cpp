#include "vintora/App/AppMenus.h"
#include "vintora/MainWindow/MainWindow.h"
#include "vintora/Models/CommandBus.h"
#include "vintora/Models/SiteSaves.h"
#include "vintora/Theme/Look.h"
#include "vintora/Theme/TextScaleStore.h"
#include "vintora/Theme/ThemeStore.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <gmock/gmock.h>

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

class NoFiles : public SiteFiles {
public:
    QList<Domain> read() override { return {}; }
    void save(const QList<Domain>&, const SaveOptions&) override {}
};

} // namespace

TEST(AppMenus, WithNoSiteSelectedOnlyTheItemsThatNeedNoneAreEnabledAndEachPostsItsCommand)
{
    NoFiles files;
    SiteSaves saves(files);
    MainWindow window(saves);
    installMenus(*window.menuBar(), window);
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
}

TEST(AppMenus, TextSizeItemsStopAtTheEnds)
{
    NoFiles files;
    SiteSaves saves(files);
    MainWindow window(saves);
    installMenus(*window.menuBar(), window);
    TextScaleStore& scale = TextScaleStore::shared();
    scale.setScale(1.0);
    EXPECT_FALSE(actionNamed(*window.menuBar(), "Actual Size")->isEnabled());
    actionNamed(*window.menuBar(), "Bigger")->trigger();
    EXPECT_EQ(scale.scale(), 1.08);
    scale.setScale(1.5);
    EXPECT_FALSE(actionNamed(*window.menuBar(), "Bigger")->isEnabled());
    scale.setScale(1.0);
}

// With VINTORA_SCREENSHOTS naming a folder, the window is drawn there in every theme at the smallest and largest
// text size, for a person to look at.
TEST(Screenshots, DrawTheWindowInEveryThemeAndSize)
{
    const QString folder = qEnvironmentVariable("VINTORA_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "no folder for screenshots";
    NoFiles files;
    SiteSaves saves(files);
    Look::shared().styleApplication();
    MainWindow window(saves);
    installMenus(*window.menuBar(), window);
    window.resize(1080, 700);
    window.show();
    for (const Theme& theme : ThemeStore::shared().themes()) {
        ThemeStore::shared().setSelectedID(theme.id);
        for (const double step : {0.85, 1.5}) {
            TextScaleStore::shared().setScale(step);
            QApplication::processEvents();
            window.grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, theme.id).arg(step));
        }
    }
    ThemeStore::shared().setSelectedID("system");
    TextScaleStore::shared().setScale(1.0);
}
