#include "VintoraCore/Support/RunningBinary.h"

#include "Kit/TemporaryFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

TEST(RunningBinary, IsOutdatedWhenItsFileWasWrittenAfterItStarted)
{
    TemporaryFolder folder;
    const QString program = folder.write("helper", "#!");
    QFile::link(program, folder.file("link"));

    // Process 1 started long before this file was made; this test did not start before /bin/sh was installed.
    EXPECT_TRUE(RunningBinary::isOutdated(1, folder.file("link")));
    EXPECT_FALSE(RunningBinary::isOutdated(::getpid(), QStringLiteral("/bin/sh")));
    EXPECT_FALSE(RunningBinary::isOutdated(1, folder.file("missing")));
    EXPECT_FALSE(RunningBinary::isOutdated(999999, program));
}
