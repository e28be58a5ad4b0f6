#include "VintoraCore/Support/StagedFiles.h"

#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Support/Error.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

TEST(StagedFiles, PutsEveryFileBackUnlessCommitted)
{
    TemporaryFolder folder;
    const QString kept = folder.write("kept.conf", "old\n");
    const QString gone = folder.write("gone.conf", "was here\n");
    const QString added = folder.file("added.conf");
    {
        StagedFiles staged;
        staged.write(kept, QByteArray("new\n"));
        staged.write(added, QStringLiteral("fresh\n"));
        EXPECT_TRUE(staged.remove(gone));
        EXPECT_TRUE(staged.changedAnything());
        EXPECT_EQ(folder.read("kept.conf"), "new\n");
    }
    EXPECT_EQ(folder.read("kept.conf"), "old\n");
    EXPECT_EQ(folder.read("gone.conf"), "was here\n");
    EXPECT_FALSE(QFileInfo::exists(added));

    {
        StagedFiles staged;
        staged.write(kept, QByteArray("old\n"));
        EXPECT_FALSE(staged.changedAnything()) << "the same bytes are no change";
        staged.write(kept, QByteArray("committed\n"));
        staged.commit();
    }
    EXPECT_EQ(folder.read("kept.conf"), "committed\n");
}

TEST(StagedFiles, RefusesToReplaceWhatItCouldNotPutBack)
{
    TemporaryFolder folder;
    QDir().mkpath(folder.file("taken/inside"));
    StagedFiles staged;
    EXPECT_THROW(staged.write(folder.file("taken"), QByteArray("x")), Error);
    EXPECT_FALSE(staged.remove(folder.file("taken")));
    EXPECT_TRUE(QFileInfo(folder.file("taken/inside")).isDir());
}
