#include "VintoraCore/Support/ConfigFileManagerErrors.h"

#include "Kit/Printing.h"

#include <gtest/gtest.h>

TEST(ConfigFileManagerErrors, ReadAsTheUserSeesThem)
{
    const ApacheRestartFailed restart("no output");
    EXPECT_EQ(restart.message(), "Config was written, but the Apache restart failed: no output");
    EXPECT_EQ(restart.restartOutput(), "no output");
    EXPECT_EQ(PrivilegedHelperFailed("denied").message(), "Privileged action failed: denied");
    EXPECT_TRUE(UnsafeSite("Nothing was saved: x").wroteNothing());
    EXPECT_EQ(AppleScriptFailed("User canceled.").message(), "User canceled.");
}
