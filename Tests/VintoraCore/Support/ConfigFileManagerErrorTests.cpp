#include "VintoraCore/Support/ConfigFileManagerError.h"

#include "Kit/Printing.h"

#include <gtest/gtest.h>

TEST(ConfigFileManagerError, ReadsAsTheUserSeesItAndKeepsOnlyARestartsOutput)
{
    const auto restart = ConfigFileManagerError::apacheRestartFailed("no output");
    EXPECT_EQ(restart.message(), "Config was written, but the Apache restart failed: no output");
    EXPECT_EQ(restart.restartOutput(), "no output");

    const auto helper = ConfigFileManagerError::privilegedHelperFailed("denied");
    EXPECT_EQ(helper.message(), "Privileged action failed: denied");
    EXPECT_EQ(helper.restartOutput(), std::nullopt);

    const auto unsafe = ConfigFileManagerError::unsafeSite("Nothing was saved: x");
    EXPECT_EQ(unsafe.message(), "Nothing was saved: x");
    EXPECT_TRUE(unsafe.wroteNothing());
    EXPECT_EQ(unsafe.kind(), ConfigFileManagerError::Kind::unsafeSite);
    EXPECT_EQ(ConfigFileManagerError::appleScriptFailed("User canceled.").message(), "User canceled.");
}
