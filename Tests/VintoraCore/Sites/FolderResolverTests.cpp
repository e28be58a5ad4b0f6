#include "VintoraCore/Sites/FolderResolver.h"

#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Sites/MultisiteDetector.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(FolderResolver, ResolvesEachPathAsAWholeResolutionWould)
{
    const TemporaryFolder home;
    QDir(home.path()).mkpath("Sites/plain");
    QDir(home.path()).mkpath("Elsewhere/target");
    ASSERT_TRUE(QFile::link(home.file("Elsewhere/target"), home.file("Sites/linked")));
    ASSERT_TRUE(QFile::link(home.file("Elsewhere"), home.file("Via")));
    ASSERT_TRUE(QFile::link(home.file("Nowhere"), home.file("Sites/dangling")));
    const QStringList paths{home.file("Sites/plain"),    home.file("Sites/plain/"),
                            home.file("Sites/missing"),  home.file("Gone/missing"),
                            home.file("Sites/linked"),   home.file("Via/target"),
                            home.file("Via/absent"),     home.file("Via/../Sites/plain"),
                            home.file("Sites//plain"),   home.file("Sites/./plain"),
                            home.file("Sites/dangling"), "/",
                            "relative/folder",           home.path()};
    FolderResolver resolver;
    for (const QString& path : paths) {
        EXPECT_EQ(resolver.resolved(path), FolderResolver::normalizedRoot(path)) << path.toStdString();
        EXPECT_EQ(resolver.resolved(path), FolderResolver::normalizedRoot(path))
            << path.toStdString() << ", asked again";
    }
}

TEST(FolderResolver, KeepsWhatItResolvedUntilCleared)
{
    const TemporaryFolder home;
    QDir(home.path()).mkpath("one/site");
    QDir(home.path()).mkpath("two/site");
    ASSERT_TRUE(QFile::link(home.file("one"), home.file("parent")));
    FolderResolver resolver;
    const QString path = home.file("parent/site");
    EXPECT_EQ(resolver.resolved(path), FolderResolver::normalizedRoot(home.file("one/site")));

    ASSERT_TRUE(QFile::remove(home.file("parent")));
    ASSERT_TRUE(QFile::link(home.file("two"), home.file("parent")));
    EXPECT_EQ(resolver.resolved(path), FolderResolver::normalizedRoot(home.file("one/site")));
    resolver.clear();
    EXPECT_EQ(resolver.resolved(path), FolderResolver::normalizedRoot(home.file("two/site")));
}
