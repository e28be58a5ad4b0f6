#include "vnta/Output.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

TEST(Pad, FillsToTheWidthInCharactersAndNeverCuts)
{
    EXPECT_EQ(pad("SSL", 5), "SSL  ");
    EXPECT_EQ(pad("twelve chars", 5), "twelve chars");
    EXPECT_EQ(pad("café", 6), "café  ");
    EXPECT_EQ(pad("⠋", 3), "⠋  ");
}

TEST(Table, PadsEveryColumnButTheLastAndUnderlinesTheHeader)
{
    EXPECT_THAT(tableLines({"DOMAIN", "SSL", "PATH"}, {{"a.test", "yes", "/x"}, {"blog.test", "no", "/Users/é"}}),
                ElementsAre("DOMAIN    SSL PATH", "------------------", "a.test    yes /x", "blog.test no  /Users/é"));
}

TEST(Table, KeepsAFixedWidthAndLetsALongerCellPushTheRestRight)
{
    EXPECT_THAT(tableLines({"A", "SSL", "END"}, {{"x", "longer", "z"}}, {0, 5}),
                ElementsAre("A SSL  END", "----------", "x longerz"));
}

TEST(Table, HeaderWidthsHoldWithShortCells)
{
    EXPECT_THAT(tableLines({"DOMAIN", "OFFLOAD"}, {{"a.t", "-"}}),
                ElementsAre("DOMAIN OFFLOAD", "--------------", "a.t    -"));
}

TEST(Spinner, CyclesThroughTenFramesAndClearsItsWholeLine)
{
    EXPECT_EQ(spinnerFrame(0), QChar(0x280B));
    EXPECT_EQ(spinnerFrame(9), QChar(0x280F));
    EXPECT_EQ(spinnerFrame(10), spinnerFrame(0));
    EXPECT_EQ(spinnerClearing("Calculating…"), "\r" + QString(15, u' ') + "\r");
}
