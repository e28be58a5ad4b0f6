#include "VintoraCore/Support/Opener.h"

#include "Kit/FakeRunner.h"
#include "Kit/Printing.h"
#include "VintoraCore/Support/Error.h"

#include <gmock/gmock.h>

TEST(Opener, HandsLinksAndFoldersToOpen)
{
    FakeRunner runner;
    const Opener opener(runner);
    opener.openURL(QUrl("https://shop.localhost/?q=a b"));
    opener.openFolder("/Users/a/Sites/it's mine");
    opener.reveal("/Users/a/Sites/shop/index.php");
    opener.openWith("com.apple.Terminal", "/Users/a/Sites/shop");

    EXPECT_THAT(runner.commands(), testing::ElementsAre("/usr/bin/open 'https://shop.localhost/?q=a%20b'",
                                                        "/usr/bin/open '/Users/a/Sites/it'\\''s mine'",
                                                        "/usr/bin/open -R '/Users/a/Sites/shop/index.php'",
                                                        "/usr/bin/open -b 'com.apple.Terminal' '/Users/a/Sites/shop'"));
}

TEST(Opener, OpensNothingThatOpenCouldReadAsAFileNameOrAnOption)
{
    FakeRunner runner;
    const Opener opener(runner);
    for (const char* link : {"shop.localhost", "-a Calculator", ""}) {
        SCOPED_TRACE(link);
        EXPECT_THROW(opener.openURL(QUrl(link)), Error);
    }
    EXPECT_THROW(opener.openFolder("-a Calculator"), Error);
    EXPECT_THROW(opener.reveal("Sites"), Error);
    EXPECT_THAT(runner.commands(), testing::IsEmpty());
}
