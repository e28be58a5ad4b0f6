#include "VintoraCore/Support/Shell.h"

#include "Kit/Matchers.h"
#include "Kit/Printing.h"
#include "VintoraCore/Support/CommandFailed.h"

#include <QElapsedTimer>

#include <gmock/gmock.h>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Succeeds {
    const char* name;
    QString command;
    QString output;
};

struct Fails {
    const char* name;
    QString command;
    QString detail;
};

QString failureOf(const QString& command)
{
    try {
        Shell::run(command);
    } catch (const CommandFailed& failure) {
        EXPECT_EQ(failure.message(), "Command failed: " + failure.detail());
        return failure.detail();
    }
    ADD_FAILURE() << "succeeded: " << command.toStdString();
    return {};
}

} // namespace

TEST(Shell, ReturnsStandardOutputAsPrinted)
{
    for (const auto& [name, command, output] : {
             Succeeds{"trailing newline kept", "echo a", "a\n"},
             Succeeds{"standard error dropped", "echo oops >&2", ""},
             Succeeds{"quoting is the caller's", R"(printf '%s' 'a;b && $c "d"')", R"(a;b && $c "d")"},
             Succeeds{"invalid UTF-8 replaced, not lost", R"(printf 'caf\351 ok')", QStringLiteral("caf\uFFFD ok")},
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Shell::run(command), output);
    }
}

TEST(Shell, FailsWithWhatTheCommandSaid)
{
    for (const auto& [name, command, detail] : {
             Fails{"trimmed standard error", "echo word; echo '  word  ' >&2; exit 1", "word"},
             Fails{"output when standard error is blank", "echo line; echo '   ' >&2; exit 3", "line\n"},
             Fails{"nothing said", "exit 1", ""},
             Fails{"ended by a signal", "echo dying >&2; kill -KILL $$", "dying"},
             Fails{"invalid UTF-8 in the message", R"(printf 'no such caf\351' >&2; exit 1)",
                   QStringLiteral("no such caf\uFFFD")},
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failureOf(command), detail);
    }
}

TEST(Shell, DrainsBothStreamsWhileTheCommandRuns)
{
    // Four megabytes on each stream: far beyond a pipe's buffer, so a reader that waited on one stream would hang.
    const QString output = Shell::run("head -c 4194304 /dev/zero | tr '\\0' o; head -c 4194304 /dev/zero >&2");
    EXPECT_EQ(output.size(), 4194304);
    EXPECT_EQ(output.count(u'o'), 4194304);
}

TEST(Shell, WaitsForEveryHolderOfTheOutput)
{
    EXPECT_EQ(Shell::run("(sleep 0.2; echo late) & echo early"), "early\nlate\n");
}

TEST(Shell, EndsACommandAndAllItStartedAtItsLimit)
{
    // The grandchild holds the output open, as a server waiting on a full disk does.
    QElapsedTimer timer;
    timer.start();
    try {
        Shell::runWithin("sh -c 'sleep 30 | cat'; echo never", std::chrono::seconds(2));
        ADD_FAILURE() << "a command past its limit succeeded";
    } catch (const CommandFailed& failure) {
        EXPECT_EQ(failure.detail(), "It was still running after 2 seconds and was stopped.");
    }
    EXPECT_LT(timer.elapsed(), 10000);

    EXPECT_EQ(Shell::runWithin("echo quick", std::chrono::seconds(5)), "quick\n");
    try {
        Shell::runWithin("echo bad >&2; exit 2", std::chrono::seconds(5));
        ADD_FAILURE() << "a failing command succeeded";
    } catch (const CommandFailed& failure) {
        EXPECT_EQ(failure.detail(), "bad");
    }
}

TEST(Shell, RunsCommandsLongerThanTheArgumentLimit)
{
    const QString word(300 * 1024, u'x');
    const QString output = Shell::run("printf '%s' '" + word + "'; echo; [ -e /dev/fd/3 ] && echo leaked; true");
    EXPECT_EQ(output, word + '\n');
    EXPECT_EQ(failureOf("echo '" + word + "' >/dev/null; echo bad >&2; exit 4"), "bad");
}

TEST(Shell, ChildrenGetNeitherOurDescriptorsNorOurSignalDispositions)
{
    const int stray = ::open("/dev/null", O_RDONLY); // deliberately without O_CLOEXEC
    ASSERT_GE(stray, 0);
    const auto previous = std::signal(SIGINT, SIG_IGN);

    EXPECT_EQ(Shell::run(QStringLiteral("[ -e /dev/fd/%1 ] && echo open || echo closed").arg(stray)), "closed\n");
    EXPECT_EQ(failureOf("kill -INT $$; echo survived"), "");

    std::signal(SIGINT, previous);
    ::close(stray);
}

TEST(Shell, AProgramThatIsNotFoundFailsAsACommand)
{
    EXPECT_THAT(failureOf("/no/such/program"), ContainsText("no such file"));
}
