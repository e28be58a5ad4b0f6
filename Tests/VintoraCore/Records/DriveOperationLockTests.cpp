#include "VintoraCore/Records/DriveOperationLock.h"

#include "Kit/TemporaryFolder.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace {

bool freeForOtherPrograms(const QString& file)
{
    return QProcess::execute(QStringLiteral("flock"), {QStringLiteral("-n"), file, QStringLiteral("true")}) == 0;
}

} // namespace

TEST(DriveOperationLock, RefusesASecondHolderInThisProcessAndOthersUntilReleased)
{
    TemporaryFolder folder;
    const QString file = folder.file("config/vintora/drive-ops.lock");

    auto first = DriveOperationLock::take(file);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(QFileInfo(file).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(DriveOperationLock::take(file), nullptr);
    EXPECT_FALSE(DriveOperationLock::isFree(file));
    EXPECT_FALSE(freeForOtherPrograms(file));

    first->release();
    first->release();
    EXPECT_FALSE(first->isHeld());
    EXPECT_TRUE(freeForOtherPrograms(file));
    EXPECT_NE(DriveOperationLock::take(file), nullptr);
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST(DriveOperationLock, ComesBackWhenItsObjectGoesOrItsProgramIsKilled)
{
    TemporaryFolder folder;
    const QString file = folder.file("drive-ops.lock");
    {
        auto held = DriveOperationLock::take(file);
        ASSERT_NE(held, nullptr);
    }
    EXPECT_TRUE(DriveOperationLock::isFree(file));

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        auto lock = DriveOperationLock::take(file);
        const char taken = lock ? 'y' : 'n';
        (void)!::write(ready[1], &taken, 1);
        ::pause();
        ::_exit(0);
    }
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    EXPECT_EQ(taken, 'y');
    EXPECT_FALSE(DriveOperationLock::isFree(file));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_TRUE(DriveOperationLock::isFree(file));
}

TEST(DriveOperationLock, GivesNoLockWhenTheFileCannotBeMade)
{
    EXPECT_EQ(DriveOperationLock::take("/proc/no-such-folder/drive-ops.lock"), nullptr);
}
