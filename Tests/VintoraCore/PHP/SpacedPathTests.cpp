#include "VintoraCore/PHP/SpacedPath.h"

#include "Kit/Printing.h"

#include <gmock/gmock.h>

TEST(SpacedPath, OnlyADriveFolderThatHoldsAnOffloadFolderIsRenamedForTheUser)
{
    const QStringList offloads{"/Volumes/Work/other", "/Volumes/Work/client sites/shop/"};
    struct Case {
        const char* name;
        QString path;
        std::optional<SpacedPathNudge> nudge;
    };
    for (const auto& [name, path, nudge] : {
             Case{"no blank", "/Users/ana/Sites/shop", std::nullopt},
             Case{"a tab is no blank", "/Users/ana/Sites/my\tsite", std::nullopt},
             Case{"a home folder", "/Users/ana/Sites/my site",
                  SpacedPathNudge{"/Users/ana/Sites/my site", "/Users/ana/Sites/my-site", false}},
             Case{"a drive folder holding an offload folder", "/Volumes/Work/client sites/",
                  SpacedPathNudge{"/Volumes/Work/client sites", "/Volumes/Work/client-sites", true}},
             Case{"a volume's root", "/Volumes/Work Disk",
                  SpacedPathNudge{"/Volumes/Work Disk", "/Volumes/Work-Disk", false}},
             Case{"a blank only above", "/Volumes/Work Disk/sites",
                  SpacedPathNudge{"/Volumes/Work Disk/sites", "/Volumes/Work-Disk/sites", false}},
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SpacedPath::nudge(path, offloads), nudge);
    }
    EXPECT_FALSE(SpacedPath::nudge("/Volumes/Work Disk", {"/Volumes/Work Disk/shop"})->renamable)
        << "not even when it holds an offload folder";
}

TEST(SpacedPath, ANewFolderNameIsOneCleanComponent)
{
    EXPECT_EQ(SpacedPath::newNameProblem("client-sites"), std::nullopt);
    for (const char* name : {"", ".", ".."})
        EXPECT_EQ(SpacedPath::newNameProblem(name), "Enter a folder name.") << name;
    for (const char* name : {"client sites", "a/b", "ana's", "tab\there", " lead", "quote\"", "back\\slash",
                             "line\xe2\x80\xa8sep", "bell\a"})
        EXPECT_EQ(SpacedPath::newNameProblem(QString::fromUtf8(name)),
                  "The name cannot contain spaces, slashes, quotes, backslashes or control characters.")
            << name;
}

TEST(SpacedPath, RebaseMovesOnlyPathsInsideTheOldFolder)
{
    EXPECT_EQ(SpacedPath::rebase("/Volumes/D/old/site", "/Volumes/D/old/", "/Volumes/D/new"), "/Volumes/D/new/site");
    EXPECT_EQ(SpacedPath::rebase("/Volumes/D/old", "/Volumes/D/old", "/Volumes/D/new/"), "/Volumes/D/new");
    EXPECT_EQ(SpacedPath::rebase("/Volumes/D/older/site", "/Volumes/D/old", "/Volumes/D/new"), std::nullopt);
    EXPECT_EQ(SpacedPath::rebase("/Volumes/D/Old/site", "/Volumes/D/old", "/Volumes/D/new"), std::nullopt);
}
