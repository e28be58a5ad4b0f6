#include "VintoraCore/Records/SitesLock.h"

#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Support/Error.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Whether another process could take the lock at this moment.
bool freeForOtherPrograms(const QString& file)
{
    return QProcess::execute(QStringLiteral("flock"), {QStringLiteral("-n"), file, QStringLiteral("true")}) == 0;
}

} // namespace

TEST(SitesLock, KeepsOtherProgramsOutUntilTheLastHoldEnds)
{
    TemporaryFolder folder;
    const QString file = folder.file("state/sites.lock");
    {
        SitesLock outer(file);
        EXPECT_FALSE(freeForOtherPrograms(file));
        {
            SitesLock inner(file);
        }
        EXPECT_FALSE(freeForOtherPrograms(file));
    }
    EXPECT_TRUE(freeForOtherPrograms(file));
}

TEST(SitesLock, FailsClearlyWhenTheFileCannotBeMade)
{
    EXPECT_THROW(SitesLock("/proc/no-such-folder/sites.lock"), Error);
}
