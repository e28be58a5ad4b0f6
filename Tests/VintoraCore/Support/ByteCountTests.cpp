#include "VintoraCore/Support/ByteCount.h"

#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"

#include <QDir>
#include <QFile>

#include <gmock/gmock.h>

TEST(ByteCount, FileByteSizeIsWhatTheFileSystemSaysAndZeroWhenItCannot)
{
    TemporaryFolder folder;
    folder.write("five", "12345");
    folder.write("empty", "");
    QFile::link(folder.write("large", QByteArray(5000, 'x')), folder.file("link"));

    EXPECT_EQ(fileByteSize(folder.file("five")), 5);
    EXPECT_EQ(fileByteSize(folder.file("empty")), 0);
    EXPECT_EQ(fileByteSize(folder.file("missing")), 0);
    EXPECT_EQ(fileByteSize(folder.file("link")), folder.file("large").size()) << "the link, not its target";
}

TEST(ByteCount, DirectoryBytesAddsEveryFileDownTheTreeHiddenOnesIncluded)
{
    TemporaryFolder folder;
    folder.write("site/a/one", QByteArray(100, 'x'));
    folder.write("site/a/b/two", QByteArray(250, 'x'));
    folder.write("site/.env", QByteArray(7, 'x'));
    QDir().mkpath(folder.file("site/empty"));
    QDir().mkpath(folder.file("nothing"));

    EXPECT_EQ(directoryBytes(folder.file("site")), 357);
    EXPECT_EQ(directoryBytes(folder.file("nothing")), 0);
    EXPECT_EQ(directoryBytes(folder.file("missing")), std::nullopt);
    EXPECT_EQ(directoryBytes(folder.file("site/a/one")), std::nullopt) << "a file is no folder";
}

TEST(ByteCount, DoesNotFollowLinksInsideTheFolder)
{
    TemporaryFolder folder;
    folder.write("big/file", QByteArray(100000, 'x'));
    folder.write("site/index.php", QByteArray(10, 'x'));
    QFile::link(folder.file("big"), folder.file("site/big"));

    const auto bytes = directoryBytes(folder.file("site"));
    ASSERT_TRUE(bytes);
    EXPECT_LT(*bytes, 1000);
}

TEST(ByteCount, LeavesOutExcludedPathsWrittenExactlyAsTheWalkSeesThem)
{
    TemporaryFolder folder;
    folder.write("shop/index.php", QByteArray(10, 'x'));
    folder.write("shop/blog/index.php", QByteArray(500, 'x'));
    const QString blog = QDir::cleanPath(folder.file("shop/blog"));

    struct Case {
        const char* name;
        QString excluded;
        qint64 bytes;
    };
    for (const auto& [name, excluded, bytes] : {
             Case{"the nested site", blog, 10},
             Case{"a file", QDir::cleanPath(folder.file("shop/index.php")), 500},
             Case{"with a trailing slash", blog + "/", 510},
             Case{"with a .. component", folder.file("shop/blog/../blog"), 510},
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(directoryBytes(folder.file("shop"), {excluded}), bytes);
    }
}

TEST(ByteCount, FormatsAsFileSizesAreShownOnAMac)
{
    struct Case {
        qint64 bytes;
        const char* text;
    };
    for (const auto& [bytes, text] : {
             Case{0, "Zero KB"},
             Case{1, "1 byte"},
             Case{999, "999 bytes"},
             Case{1000, "1 KB"},
             Case{12499, "12 KB"},
             Case{999499, "999 KB"},
             Case{999500, "1 MB"},
             Case{1500000, "1.5 MB"},
             Case{2000000, "2 MB"},
             Case{2345678901, "2.35 GB"},
             Case{3000000000000, "3 TB"},
         }) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(formattedByteCount(bytes), text);
    }
}

TEST(ByteCount, AFolderThatCannotBeMeasuredIsUnknown)
{
    TemporaryFolder folder;
    folder.write("site/file", QByteArray(1500, 'x'));
    EXPECT_EQ(formattedDirectorySize(folder.file("site")), "2 KB");
    EXPECT_EQ(formattedDirectorySize(folder.file("missing")), "Unknown");
}
