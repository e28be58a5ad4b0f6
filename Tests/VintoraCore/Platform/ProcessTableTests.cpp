#include "VintoraCore/Platform/ProcessTable.h"

#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Platform/ChildProcess.h"
#include "VintoraCore/Platform/Descriptor.h"

#include <QDir>
#include <QFile>

#include <gmock/gmock.h>

#include <csignal>

#include <unistd.h>

using testing::Contains;
using testing::Not;

namespace {

// A child that waits on its standard input, started through a link with a server's name as the stand-ins start
// theirs, so that its command name and program path are the link's.
class LinkedChild {
public:
    LinkedChild(const TemporaryFolder& folder, const QString& name)
        : m_link(folder.file(name))
    {
        QFile::link(QStringLiteral("/bin/cat"), m_link);
        m_input = makePipe();
        m_output = makePipe();
        m_pid = spawnChild(
            {.program = m_link.toUtf8(), .descriptors = {{0, m_input.first.get()}, {1, m_output.second.get()}}});
        // The kernel fills in a new program's command line only after the spawn has returned, so wait until the
        // child answers: then it runs as the linked program.
        char echo = 0;
        if (::write(m_input.second.get(), "x", 1) != 1 || ::read(m_output.first.get(), &echo, 1) != 1)
            ADD_FAILURE() << "the child did not start";
    }
    ~LinkedChild()
    {
        ::kill(m_pid, SIGKILL);
        waitForChild(m_pid);
    }

    pid_t pid() const { return m_pid; }
    const QString& link() const { return m_link; }

private:
    QString m_link;
    DescriptorPair m_input;
    DescriptorPair m_output;
    pid_t m_pid = 0;
};

// A process id that is not in use: a child that has been reaped.
pid_t goneProcess()
{
    const pid_t pid = spawnChild({.program = "/bin/true"});
    waitForChild(pid);
    return pid;
}

} // namespace

TEST(ProcessTable, FindsProcessesByTheNameTheyWereStartedThrough)
{
    TemporaryFolder folder;
    LinkedChild httpd(folder, QStringLiteral("httpd"));

    EXPECT_THAT(processIDs(QStringLiteral("httpd")), Contains(httpd.pid()));
    EXPECT_THAT(processIDs(QStringLiteral("cat")), Not(Contains(httpd.pid())));
    EXPECT_THAT(processIDs(QStringLiteral("httpd-not-running-anywhere")), testing::IsEmpty());
}

TEST(ProcessTable, ProgramPathIsTheLinkAProcessWasStartedThrough)
{
    TemporaryFolder folder;
    LinkedChild httpd(folder, QStringLiteral("httpd"));

    EXPECT_EQ(programPath(httpd.pid()), httpd.link());
    EXPECT_EQ(programPath(goneProcess()), std::nullopt);
}

TEST(ProcessTable, StartTimeIsWhenTheProcessStarted)
{
    const auto before = QDateTime::currentDateTime();
    TemporaryFolder folder;
    LinkedChild child(folder, QStringLiteral("php-fpm"));

    const auto started = processStartTime(child.pid());
    ASSERT_TRUE(started);
    // The kernel counts in clock ticks, so the start may read up to one tick before the moment we noted.
    EXPECT_GE(before.msecsTo(*started), -20);
    EXPECT_LE(before.msecsTo(*started), 2000);
    EXPECT_EQ(processStartTime(goneProcess()), std::nullopt);
}

TEST(ProcessTable, WorkingFolderOfThisProcess)
{
    EXPECT_EQ(processWorkingFolder(::getpid()), QDir::current().canonicalPath());
    EXPECT_EQ(processWorkingFolder(goneProcess()), std::nullopt);
}
