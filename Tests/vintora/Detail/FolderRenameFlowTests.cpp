#include "vintora/Detail/FolderRenameFlow.h"

#include "Kit/EventLoop.h"
#include "VintoraCore/Support/Error.h"

#include <QSignalSpy>

#include <gmock/gmock.h>

#include <atomic>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A core that plans any name, with the holders the test sets, and whose rename fails when told.
struct Core {
    std::shared_ptr<std::atomic<int>> preflights = std::make_shared<std::atomic<int>>(0);
    QStringList holders;
    QStringList closable;
    bool renameFails = false;

    FolderRenameFlow::Services services()
    {
        return {.preflight =
                    [preflights = preflights, holders = holders, closable = closable](const QString& folder,
                                                                                      const QString& name) {
                        ++*preflights;
                        return FolderRenamePlan{.from = folder,
                                                .to = "/Volumes/Work/" + name,
                                                .sites = {"shop.test"},
                                                .holders = holders,
                                                .closableHolders = closable};
                    },
                .rename =
                    [fails = renameFails](const FolderRenamePlan&, bool, const DriveFolderRename::Progress& progress) {
                        progress("Renaming the folder…");
                        if (fails)
                            throw Error("The rename failed and was rolled back: busy");
                    },
                .resume = [](FolderRenameJournal::Direction, const DriveFolderRename::Progress&) {},
                .debounce = 20ms};
    }
};

} // namespace

TEST(FolderRenameFlow, ProposesTheNameWithoutSpacesAndChecksOnlyTheLastName)
{
    Core core;
    FolderRenameFlow flow({.folder = "/Volumes/Work/My Sites"}, core.services());
    flow.start();
    EXPECT_EQ(flow.name(), "My-Sites");
    flow.setName("My-Sites2");
    flow.setName("My-Sites23");
    ASSERT_TRUE(processEventsUntil([&] { return flow.plan().has_value(); }));
    processEventsUntil([] { return false; }, 60);
    EXPECT_EQ(*core.preflights, 1);
    EXPECT_TRUE(flow.canRename());

    flow.setName("My Sites");
    EXPECT_EQ(flow.problem(), "The name cannot contain spaces, slashes, quotes, backslashes or control characters.");
    EXPECT_FALSE(flow.canRename());
}

TEST(FolderRenameFlow, HoldersMustAllBeClosableAndAgreedTo)
{
    Core core;
    core.holders = {"zsh (4211)", "vim (4300)"};
    core.closable = {"zsh (4211)"};
    FolderRenameFlow some({.folder = "/Volumes/Work/My Sites"}, core.services());
    some.start();
    ASSERT_TRUE(processEventsUntil([&] { return some.plan().has_value(); }));
    some.setCloseSessions(true);
    EXPECT_FALSE(some.canRename());

    core.closable = core.holders;
    FolderRenameFlow all({.folder = "/Volumes/Work/My Sites"}, core.services());
    all.start();
    ASSERT_TRUE(processEventsUntil([&] { return all.plan().has_value(); }));
    EXPECT_FALSE(all.canRename());
    all.setCloseSessions(true);
    EXPECT_TRUE(all.canRename());
    const int asked = *core.preflights;
    all.check();
    EXPECT_FALSE(all.closeSessions()) << "a new check asks again";
    EXPECT_TRUE(processEventsUntil([&] { return *core.preflights > asked; })) << "the new check runs";
}

TEST(FolderRenameFlow, ARenameEndsWithItsMessageAndReportsTheChangeAndWhetherItWasMade)
{
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "failed" : "done");
        Core core;
        core.renameFails = fails;
        FolderRenameFlow flow({.folder = "/Volumes/Work/My Sites"}, core.services());
        QSignalSpy ended(&flow, &FolderRenameFlow::ended);
        flow.start();
        ASSERT_TRUE(processEventsUntil([&] { return flow.canRename(); }));
        flow.rename();
        ASSERT_TRUE(processEventsUntil([&] { return flow.outcome().has_value(); }));
        EXPECT_EQ(flow.outcome()->done, !fails);
        EXPECT_EQ(flow.outcome()->message, fails ? QString("The rename failed and was rolled back: busy")
                                                 : QString("Renamed to /Volumes/Work/My-Sites."));
        ASSERT_EQ(ended.count(), 1);
        EXPECT_EQ(ended[0][0].toString(), "/Volumes/Work/My Sites");
        EXPECT_EQ(ended[0][1].toString(), "/Volumes/Work/My-Sites");
        EXPECT_EQ(ended[0][2].toBool(), !fails);
    }

    const RenameFolderRequest back{.journal = FolderRenameJournal{.from = "/a", .to = "/b"},
                                   .direction = FolderRenameJournal::Direction::back};
    EXPECT_EQ(back.id(), "resume /a back");
    EXPECT_EQ(back.title(), "Rolling Back Folder Rename");
}
