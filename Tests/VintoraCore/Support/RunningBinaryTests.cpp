#include "VintoraCore/Support/RunningBinary.h"

#include "Kit/TemporaryFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

void setWritten(const QString& path, const QDateTime& moment)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(moment, QFileDevice::FileModificationTime));
}

} // namespace

TEST(RunningBinary, IsOutdatedWhenItsFileWasWrittenAfterItStarted)
{
    TemporaryFolder folder;
    const QString program = folder.write("helper", "#!");
    QFile::link(program, folder.file("link"));
    const QDateTime started = *RunningBinary::startDate(::getpid());

    // Writing the file now changes its status time, which counts too: this process started well before.
    setWritten(program, started.addSecs(-60));
    EXPECT_TRUE(RunningBinary::isOutdated(::getpid(), folder.file("link")));
    EXPECT_FALSE(RunningBinary::isOutdated(::getpid(), folder.file("missing")));
    EXPECT_FALSE(RunningBinary::isOutdated(999999, program));
}
