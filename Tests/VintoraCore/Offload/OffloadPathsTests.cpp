/*
 * Checks the path rules that decide which folder an offload moves and which one a restore brings
 * back, and the step that points saved sites at new folders. The path tests use literal paths or
 * small trees in a TemporaryFolder and compare what the OffloadPaths functions return. The vhost
 * tests hand repointVhosts their own read and save callbacks and a lock file, so the order of
 * locking, reading and saving can be watched without a web server.
 */
#include "VintoraCore/Offload/OffloadPaths.h"

#include "Kit/Sites.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Offload/OffloadError.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using OffloadPaths::TransferRoot;

namespace {

// Keeps the order of the list, so the comparisons below also fix the order in which members are
// returned.
QStringList names(const QList<Domain>& sites)
{
    QStringList result;
    for (const Domain& domain : sites)
        result.append(domain.name);
    return result;
}

TEST(OffloadPaths, MovesTheProjectFolderAroundAWebRoot)
{
    struct Case {
        const char* path;
        TransferRoot expected;
    };
    // For /Users/me/Sites/shop/web/app/ two levels come off and the trailing slash goes, giving
    // the folder shop and the subpath web/app. A last folder named public or htdocs stays part of
    // the root when its parent is the home folder passed in or the top of the disk, since the
    // whole home or disk would otherwise be moved.
    for (const auto& [path, expected] :
         {Case{"/Users/me/Sites/shop/public", {"/Users/me/Sites/shop", "public"}},
          Case{"/Users/me/Sites/shop/web/app/", {"/Users/me/Sites/shop", "web/app"}},
          Case{"/Volumes/Work/shop/Public", {"/Volumes/Work/shop", "Public"}},
          Case{"/Users/me/Sites/shop", {"/Users/me/Sites/shop", ""}}, Case{"/Users/me/Sites", {"/Users/me/Sites", ""}},
          Case{"/Users/me/public", {"/Users/me/public", ""}}, Case{"/htdocs", {"/htdocs", ""}},
          Case{"/Volumes/Work/shop/src", {"/Volumes/Work/shop/src", ""}}}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(OffloadPaths::transferRoot(site("shop.test", path), "/Users/me"), expected);
    }
}

TEST(OffloadPaths, ReturnsToTheProjectFolderThatTheSubpathNames)
{
    // The subpath is cut off only if the path ends in it: public leads back to shop, while web
    // does not match and only the trailing slash goes. With no subpath recorded the path comes
    // back exactly as stored.
    OffloadRecord record{.originalPath = "/Users/me/Sites/shop/public/", .docrootSubpath = "public"};
    EXPECT_EQ(OffloadPaths::restoreRoot(record), "/Users/me/Sites/shop");
    record.docrootSubpath = "web";
    EXPECT_EQ(OffloadPaths::restoreRoot(record), "/Users/me/Sites/shop/public");
    record.docrootSubpath = std::nullopt;
    EXPECT_EQ(OffloadPaths::restoreRoot(record), "/Users/me/Sites/shop/public/");
}

TEST(OffloadPaths, ResolvesThroughTheDeepestFolderThatExists)
{
    TemporaryFolder folder;
    QDir().mkpath(folder.file("real"));
    QFile::link(folder.file("real"), folder.file("link"));
    // The temporary folder may itself lie behind a link, so the expected path is built from its
    // resolved form.
    const QString real = OffloadPaths::resolved(folder.path());

    // new/file does not exist yet, so the link before it is resolved and the missing rest is
    // appended. Where nothing below the root exists, the path stays as given, trailing slash
    // included.
    EXPECT_EQ(OffloadPaths::resolved(folder.file("link/new/file")), real + "/real/new/file");
    EXPECT_EQ(OffloadPaths::resolved("/"), "/");
    EXPECT_EQ(OffloadPaths::resolved("/no-such-top/x/"), "/no-such-top/x/");
}

TEST(OffloadPaths, SitesOfOneFolderMoveTogether)
{
    TemporaryFolder folder;
    QDir().mkpath(folder.file("shop"));
    QFile::link(folder.file("shop"), folder.file("alias"));
    const QList<Domain> saved{site("a.test", folder.file("alias")), site("other.test", folder.file("other")),
                              site("b.test", folder.file("shop/"))};

    // a.test reaches the folder through a link and b.test with a trailing slash, yet both count as
    // the same folder. A site that is not among the saved ones moves alone, even from that folder.
    EXPECT_EQ(names(OffloadPaths::membersToMove(saved[2], saved)), (QStringList{"a.test", "b.test"}));
    EXPECT_EQ(names(OffloadPaths::membersToMove(site("new.test", folder.file("shop")), saved)),
              QStringList{"new.test"});
}

TEST(OffloadPaths, ContainmentNeverTakesASiblingForAChild)
{
    // A folder counts as inside itself, while shopfront only shares its first letters with shop.
    EXPECT_TRUE(OffloadPaths::isInside("/Volumes/T7/shop", "/Volumes/T7/shop/"));
    EXPECT_TRUE(OffloadPaths::isInside("/Volumes/T7/shop/site", "/Volumes/T7/shop"));
    EXPECT_FALSE(OffloadPaths::isInside("/Volumes/T7/shopfront", "/Volumes/T7/shop"));
}

TEST(OffloadPaths, RepointingSavesNothingWhenASiteIsMissing)
{
    TemporaryFolder folder;
    const QString lockFile = folder.file("sites.lock");
    const QList<Domain> saved{site("a.test", "/a"), site("b.test", "/b")};
    const auto read = [&] { return saved; };
    int saves = 0;
    const auto save = [&](const QList<Domain>& sites) {
        ++saves;
        EXPECT_EQ(sites[0].path, "/drive/a");
        EXPECT_EQ(sites[1].path, "/b");
    };
    // The save gets the full list, with b.test unchanged.
    OffloadPaths::repointVhosts({{"a.test", "/drive/a"}}, read, save, lockFile);
    EXPECT_EQ(saves, 1);

    try {
        // One unknown name refuses the whole change before anything is saved, so the count below
        // stays at 1 although a.test could have been repointed.
        OffloadPaths::repointVhosts({{"a.test", "/drive/a"}, {"z.test", "/z"}}, read, save, lockFile);
        FAIL();
    } catch (const OffloadError& error) {
        EXPECT_EQ(error.message(), "Command failed: Vhost for 'z.test' not found.");
    }
    EXPECT_EQ(saves, 1);

    try {
        OffloadPaths::repointVhosts(
            {{"a.test", "/drive/a"}}, read, [](const QList<Domain>&) { throw Error("Apache did not restart"); },
            lockFile);
        FAIL();
    } catch (const OffloadError& error) {
        EXPECT_EQ(error.message(), "Command failed: Could not update vhost: Apache did not restart");
    }
}

// A site that another program saves between the read and the save would be lost.
TEST(OffloadPaths, RepointingHoldsTheSitesLockFromTheReadToTheEndOfTheSave)
{
    TemporaryFolder folder;
    const QString lockFile = folder.file("sites.lock");
    const auto freeForOtherPrograms = [&] {
        // With -n, flock gives up at once instead of waiting, so exit code 0 means that another
        // process could take the lock at this moment.
        return QProcess::execute(QStringLiteral("flock"), {QStringLiteral("-n"), lockFile, QStringLiteral("true")})
               == 0;
    };
    QList<bool> lockedWhile;
    OffloadPaths::repointVhosts(
        {{"a.test", "/drive/a"}},
        [&] {
            lockedWhile.append(!freeForOtherPrograms());
            return QList<Domain>{site("a.test", "/a")};
        },
        [&](const QList<Domain>&) { lockedWhile.append(!freeForOtherPrograms()); }, lockFile);
    // The first entry comes from the read and the second from the save.
    EXPECT_EQ(lockedWhile, QList<bool>({true, true}));
    EXPECT_TRUE(freeForOtherPrograms());
}

} // namespace
