#include "vintora/Detail/OffloadFlow.h"

#include "vintora/Kit/AnsweringDialogs.h"
#include "vintora/Kit/AwaitTask.h"

#include <gmock/gmock.h>

namespace {

const Domain shop{.name = "shop.test", .path = "/Users/ann/Sites/shop"};

} // namespace

TEST(OffloadDestination, TheDrivePanelSaysWhereTheSiteGoes)
{
    AnsweringDialogs dialogs;
    dialogs.chosen = {"/Volumes/Backup/sites/"};
    EXPECT_EQ(awaitTask(chooseOffloadDestination(&dialogs, shop, OffloadMode::archive)), "/Volumes/Backup/sites");
    ASSERT_EQ(dialogs.panels.size(), 1);
    const Panel& panel = dialogs.panels.front();
    EXPECT_EQ(panel.title, "Choose Archive Destination");
    EXPECT_EQ(panel.message, "Select a folder on the external drive where \"shop.test\" will be stored.");
    EXPECT_EQ(panel.prompt, "Archive Here");
    EXPECT_EQ(panel.pick, Panel::Pick::folder);
    EXPECT_TRUE(panel.canCreateFolders);
    EXPECT_TRUE(dialogs.asked.isEmpty()) << "a path without spaces is not questioned";
}

TEST(OffloadDestination, AFolderWithSpacesIsConfirmedAndChooseAgainOpensThePanelAnew)
{
    AnsweringDialogs dialogs;
    dialogs.chosen = {"/Volumes/My Drive/old sites", "/Volumes/My Drive/more sites"};
    dialogs.answers = {0, 1};
    EXPECT_EQ(awaitTask(chooseOffloadDestination(&dialogs, shop, OffloadMode::external)),
              "/Volumes/My Drive/more sites");
    EXPECT_EQ(dialogs.panels.size(), 2);
    ASSERT_EQ(dialogs.asked.size(), 2);
    const Alert& question = dialogs.asked.front();
    EXPECT_EQ(question.title, "Folder path has spaces. Scripts and CLI tools can trip on them.");
    EXPECT_EQ(question.message, "/Volumes/My Drive/old sites\n\nSuggested: /Volumes/My-Drive/old-sites");
    ASSERT_EQ(question.buttons.size(), 2);
    EXPECT_EQ(question.buttons[0].text, "Choose Again");
    EXPECT_EQ(question.buttons[1].text, "Continue Anyway");
}

TEST(OffloadDestination, ACancelledPanelOffloadsNothing)
{
    AnsweringDialogs dialogs;
    dialogs.chosen = {"/Volumes/My Drive"};
    dialogs.answers = {0};
    EXPECT_EQ(awaitTask(chooseOffloadDestination(&dialogs, shop, OffloadMode::external)), std::nullopt);
    EXPECT_EQ(dialogs.panels.size(), 2);
}
