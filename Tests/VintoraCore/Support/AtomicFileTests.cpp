#include "VintoraCore/Support/AtomicFile.h"

#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Support/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gmock/gmock.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

unsigned modeOf(const QString& path)
{
    struct stat status{};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
    return status.st_mode & 07777;
}

QStringList entriesOf(const TemporaryFolder& folder)
{
    return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Files may grow to `bytes` and no further while it lives, as on a disk that is nearly full. Root is held to it too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_before;
        limited.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_before{};
    void (*m_signal)(int);
};

} // namespace

TEST(AtomicFile, ReplacesTheContentAndKeepsTheModeOfTheFileItReplaces)
{
    TemporaryFolder folder;
    const QString path = folder.write("hosts", "old\n");
    ::chmod(QFile::encodeName(path).constData(), 0640);

    writeAtomically(path, "new\n");

    EXPECT_EQ(folder.read("hosts"), "new\n");
    EXPECT_EQ(modeOf(path), 0640u);
    EXPECT_THAT(entriesOf(folder), testing::ElementsAre("hosts"));
}

TEST(AtomicFile, GivesTheModeAskedForOr0644WhateverTheUmask)
{
    TemporaryFolder folder;
    const mode_t before = ::umask(077);
    writeAtomically(folder.file("plain"), "x");
    writeAtomically(folder.file("private"), "x", 0600);
    ::umask(before);

    EXPECT_EQ(modeOf(folder.file("plain")), 0644u);
    EXPECT_EQ(modeOf(folder.file("private")), 0600u);
}

TEST(AtomicFile, ReplacesASymbolicLinkInsteadOfWritingThroughIt)
{
    TemporaryFolder folder;
    const QString elsewhere = folder.write("elsewhere", "theirs");
    QFile::link(elsewhere, folder.file("link"));

    writeAtomically(folder.file("link"), "ours");

    EXPECT_FALSE(QFileInfo(folder.file("link")).isSymLink());
    EXPECT_EQ(folder.read("link"), "ours");
    EXPECT_EQ(folder.read("elsewhere"), "theirs");
}

TEST(AtomicFile, AFullDiskLeavesTheOldFileWholeAndNoStrayFile)
{
    TemporaryFolder folder;
    const QString path = folder.write("vhosts.conf", "the old sites\n");
    const QByteArray large(64 * 1024, 'x');

    try {
        FileSizeLimit nearlyFull(4096);
        writeAtomically(path, large);
        ADD_FAILURE() << "a write past the end of the disk succeeded";
    } catch (const Error& failure) {
        EXPECT_THAT(failure.message().toStdString(), testing::HasSubstr(path.toStdString()));
        EXPECT_TRUE(failure.wroteNothing());
    }

    EXPECT_EQ(folder.read("vhosts.conf"), "the old sites\n");
    EXPECT_THAT(entriesOf(folder), testing::ElementsAre("vhosts.conf"));
}

TEST(AtomicFile, AMissingFolderIsAnError)
{
    TemporaryFolder folder;
    EXPECT_THROW(writeAtomically(folder.file("no/such/folder/file"), "x"), Error);
}
