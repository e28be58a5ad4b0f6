#include "VintoraCore/Templates/ProjectFiles.h"

#include "Kit/FailureOf.h"
#include "Kit/Matchers.h"
#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Templates/TemplateError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gmock/gmock.h>

#include <fcntl.h>

using namespace ProjectFiles;

namespace {

QString real(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

TEST(ProjectFiles, ResolvesTheRealFolderAndWhatIsMissingBelowIt)
{
    TemporaryFolder folder;
    const QString sites = real(folder.path()) + "/Sites";
    QDir().mkpath(sites);
    QFile::link(sites, folder.file("linked"));

    EXPECT_EQ(resolveProject(sites + "/new/site"), (ProjectPath{sites, {"new", "site"}}));
    EXPECT_EQ(resolveProject(sites + "/new/site").path(), sites + "/new/site");
    EXPECT_EQ(canonicalProjectPath(folder.file("linked") + "/shop"), sites + "/shop");
}

TEST(ProjectFiles, RefusesUnsafeAndLinkedFolders)
{
    TemporaryFolder folder;
    const QString root = real(folder.path());
    QDir().mkpath(root + "/target");
    QFile::link(root + "/target", root + "/link");
    QFile::link(root + "/nowhere", root + "/dangling");
    folder.write("file", "x");

    for (const QString& path : {QStringLiteral("/"), QStringLiteral("relative/path"), root + "//x", root + "/x/",
                                root + "/./x", root + "/x/..", root + "/a\tb", root + "/file/below"}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_THROW(
            {
                try {
                    resolveProject(path);
                } catch (const TemplateError& error) {
                    EXPECT_EQ(error, TemplateError::pathUnsafe(path));
                    throw;
                }
            },
            TemplateError);
    }
    const auto notReal = [](const QString& path) {
        try {
            resolveProject(path);
        } catch (const TemplateError& error) {
            return error.detail();
        }
        return QStringLiteral("resolved");
    };
    EXPECT_EQ(notReal(root + "/link"), root + "/target");
    EXPECT_EQ(notReal(root + "/dangling"), root + "/nowhere");
}

TEST(ProjectFiles, EmptyMeansNothingButFinderFiles)
{
    EXPECT_TRUE(isEmptyFolderListing({}));
    EXPECT_TRUE(isEmptyFolderListing({".DS_Store"}));
    EXPECT_FALSE(isEmptyFolderListing({".DS_Store", "index.php"}));
}

TEST(ProjectFiles, CreatesFilesExclusivelyAndTakesBackOnlyThemAndTheirEmptyFolders)
{
    TemporaryFolder folder;
    const QString root = real(folder.path());
    const auto created = createFileExclusively(root, "a/b/c.php", "<?php\n");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->folders, QStringList({"a", "a/b"}));
    EXPECT_EQ(folder.read("a/b/c.php"), "<?php\n");
    EXPECT_FALSE(createFileExclusively(root, "a/b/c.php", "other"));
    EXPECT_EQ(folder.read("a/b/c.php"), "<?php\n");

    // Someone replaces our file by one of their own: with our descriptor held, theirs cannot get our inode number.
    QFile::remove(root + "/a/b/c.php");
    folder.write("a/b/c.php", "theirs");
    removeCreated(root, *created);
    EXPECT_EQ(folder.read("a/b/c.php"), "theirs");

    const auto again = createFileExclusively(root, "d/e.txt", "x");
    folder.write("d/keep.txt", "mine");
    removeCreated(root, *again);
    EXPECT_FALSE(QFileInfo::exists(root + "/d/e.txt"));
    EXPECT_TRUE(QFileInfo::exists(root + "/d/keep.txt"));
}

TEST(ProjectFiles, NeverWritesOrReadsThroughALink)
{
    TemporaryFolder folder;
    const QString root = real(folder.path()) + "/project";
    const QString outside = real(folder.path()) + "/outside";
    QDir().mkpath(root);
    QDir().mkpath(outside);
    QFile::link(outside, root + "/a");
    QFile::link(outside + "/secret", root + "/file");
    QFile(outside + "/secret").open(QIODevice::WriteOnly);

    EXPECT_THAT(failureOf([&] { createFileExclusively(root, "a/c.php", "x"); }),
                ContainsText("a is not a plain folder: Not a directory"));
    EXPECT_TRUE(QDir(outside).entryList(QDir::NoDotAndDotDot | QDir::AllEntries) == QStringList{"secret"});
    EXPECT_FALSE(createFileExclusively(root, "file", "x"));
    EXPECT_THAT(failureOf([&] { readRegularFile(root, "file"); }), ContainsText("Could not open file: "));
    EXPECT_THAT(failureOf([&] { readRegularFile(root, "a/secret"); }), ContainsText("a is not a plain folder"));
    EXPECT_FALSE(readRegularFile(root, "missing/x.php"));
    QDir().mkpath(root + "/sub");
    EXPECT_EQ(failureOf([&] { readRegularFile(root, "sub"); }), "sub is not a regular file");

    requireRoot(root);
    QDir(root).removeRecursively();
    QFile::link(outside, root);
    EXPECT_EQ(failureOf([&] { requireRoot(root); }),
              root + " is no longer a plain folder (a symlink or file replaced it)");
}

TEST(ProjectFiles, FolderUndoEmptiesOnlyTheProjectAndKeepsAParentThatGainedContent)
{
    TemporaryFolder folder;
    const QString home = real(folder.path());
    const ProjectPath project = resolveProject(home + "/Sites/shop");
    const CreatedFolders created = createFolders(project);
    EXPECT_EQ(created.top, home + "/Sites");
    QFile(home + "/Sites/shop/index.php").open(QIODevice::WriteOnly);
    QDir().mkpath(home + "/Sites/shop/vendor/lib");
    QDir().mkpath(home + "/Sites/blog");

    removeCreatedFolders(created);
    EXPECT_FALSE(QFileInfo::exists(home + "/Sites/shop"));
    EXPECT_TRUE(QFileInfo::exists(home + "/Sites/blog"));

    EXPECT_EQ(failureOf([&] { createFolders(resolveProject(home + "/Sites/blog")); }),
              home + "/Sites/blog appeared since the preview");
}

TEST(ProjectFiles, FolderUndoLeavesAFolderThatReplacedOurs)
{
    TemporaryFolder folder;
    const QString home = real(folder.path());
    const CreatedFolders created = createFolders(resolveProject(home + "/shop"));
    QDir().rmdir(home + "/shop");
    QDir().mkpath(home + "/shop");
    folder.write("shop/their.txt", "theirs");

    EXPECT_EQ(failureOf([&] { removeCreatedFolders(created); }), home + "/shop changed since it was created");
    EXPECT_EQ(folder.read("shop/their.txt"), "theirs");
}

TEST(ProjectFiles, RemovingContentsNeverFollowsALink)
{
    TemporaryFolder folder;
    const QString root = real(folder.path());
    folder.write("outside/keep.txt", "keep");
    folder.write("project/vendor/a.php", "x");
    QFile::link(root + "/outside", root + "/project/vendor/link");
    Descriptor project(::open(QFile::encodeName(root + "/project").constData(), O_RDONLY | O_DIRECTORY));
    removeContents(project.get(), root + "/project");
    EXPECT_TRUE(QDir(root + "/project").isEmpty(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden));
    EXPECT_EQ(folder.read("outside/keep.txt"), "keep");
}

} // namespace
