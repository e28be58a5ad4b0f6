#include "VintoraCore/Drives/DriveRelease.h"

#include "Kit/FakeClock.h"
#include "Kit/FakeRunner.h"
#include "Kit/Sites.h"
#include "VintoraCore/Support/CommandFailed.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

using testing::ElementsAre;

namespace {

struct Releasing : testing::Test {
    FakeRunner runner;
    FakeClock clock;
    QList<Domain> sites{site("shop.test", "/Volumes/Work/Sites/shop/site")};
    QString restartCommand = "/opt/homebrew/bin/apachectl restart";
    int nginxReloads = 0;
    std::function<bool()> helper = [] { return false; };
    QStringList administratorCommands;
    QString administratorOutput;

    DriveRelease release{{
        .runner = &runner,
        .clock = &clock,
        .sites = [this] { return sites; },
        .reloadNginx = [this] { ++nginxReloads; },
        .gracefulCommand = [this]() -> std::optional<QString> {
            const qsizetype at = restartCommand.lastIndexOf("restart");
            if (at < 0)
                return std::nullopt;
            return QString(restartCommand).replace(at, 7, "graceful");
        },
        .helperGraceful = [this] { return helper(); },
        .administrator =
            [this](const QString& command, const std::optional<QString>&) {
                administratorCommands << command;
                return administratorOutput;
            },
    }};
};

} // namespace

TEST(DriveHolder, ClosesOnlyTheUsersOwnProgramsAndHangsUpShells)
{
    const pid_t self = 100;
    for (const auto& [holder, closable] : {std::pair{DriveHolder{"zsh", 4211, "alice"}, true},
                                           {DriveHolder{"vim", 4212, "alice"}, true},
                                           {DriveHolder{"zsh", 4213, "bob"}, false},
                                           {DriveHolder{"Finder", 4214, "alice"}, false},
                                           {DriveHolder{"lsof", 4215, "alice"}, false},
                                           {DriveHolder{"mdworker_shared", 4216, "alice"}, false},
                                           {DriveHolder{"vnta", self, "alice"}, false}}) {
        SCOPED_TRACE(holder.written().toStdString());
        EXPECT_EQ(holder.isClosable("alice", self), closable);
    }
    EXPECT_EQ((DriveHolder{"fish", 1, "alice"}.closingSignal()), SIGHUP);
    EXPECT_EQ((DriveHolder{"tcsh", 1, "alice"}.closingSignal()), SIGHUP);
    EXPECT_EQ((DriveHolder{"node", 1, "alice"}.closingSignal()), SIGTERM);
    EXPECT_EQ((DriveHolder{"zsh", 4211, "alice"}.written()), "zsh (4211)");
}

TEST(DriveHolder, ReadsOneHolderPerProcessFromTheTable)
{
    const QString table = "COMMAND          PID  USER   FD   TYPE DEVICE SIZE/OFF NODE NAME\n"
                          "zsh             4211 alice  cwd    DIR    7,0     4096    2 /Volumes/Work\n"
                          "mdworker_shared 4300 alice  txt    REG    7,0      100   12 /Volumes/Work/a\n"
                          "zsh             4211 alice    3r   REG    7,0      100   13 /Volumes/Work/b\n"
                          "broken line\n"
                          "vim             nope alice    3r   REG    7,0      100   13 /Volumes/Work/c\n";
    EXPECT_THAT(DriveHolders::fromTable(table),
                ElementsAre(DriveHolder{"zsh", 4211, "alice"}, DriveHolder{"mdworker_shared", 4300, "alice"}));
    EXPECT_TRUE(DriveHolders::fromTable("COMMAND PID USER FD TYPE DEVICE SIZE/OFF NODE NAME\n").isEmpty());
}

TEST(DriveHolder, ReadsTheFieldListingOfTheUsersFilesInAFolder)
{
    const QString folder = "/Volumes/Work/Client Sites/";
    const QString listing = "p4211\nczsh\nLalice\nfcwd\nn/Volumes/Work/Client Sites\nn/Volumes/Work/Client Sites/x\n"
                            "p4300\ncnode\nLalice\nn/Volumes/Work/Client Sites2/server.js\n"
                            "p4400\ncFinder\nLalice\nn/Volumes/Work/Client Sites/shop\n"
                            "p100\ncvnta\nLalice\nn/Volumes/Work/Client Sites/shop\n"
                            "p4500\ncvim\nLbob\nn/Volumes/Work/Client Sites/shop/index.php\n";
    EXPECT_THAT(DriveHolders::fromFields(listing, folder, "alice", 100, {"Finder"}),
                ElementsAre(DriveHolder{"zsh", 4211, "alice"}));
}

TEST_F(Releasing, RestartsApacheGracefullyOnlyWhenASiteIsServedFromThere)
{
    for (const auto& [path, served] : {std::pair{"/Volumes/Work", true},
                                       {"/Volumes/Work/", true},
                                       {"/Volumes/Workshop", false},
                                       {"/Volumes/Work/Sites/shop/site", true}}) {
        SCOPED_TRACE(path);
        administratorCommands.clear();
        EXPECT_EQ(release.releaseApache(QString(path)), served);
        EXPECT_EQ(administratorCommands.size(), served ? 1 : 0);
    }
    EXPECT_THAT(administratorCommands.first().toStdString(),
                testing::StartsWith("_vnta_out=$( { /opt/homebrew/bin/apachectl graceful ; } 2>&1 )"));
    EXPECT_TRUE(release.releaseApache(std::nullopt));
}

TEST_F(Releasing, TouchesNoWebServerWhenNothingIsServedFromThere)
{
    sites = {site("blog.test", "/Users/alice/Sites/blog")};
    EXPECT_FALSE(release.releaseApache(QString("/Volumes/Work")));
    EXPECT_EQ(nginxReloads, 0);
    EXPECT_TRUE(administratorCommands.isEmpty());
}

TEST_F(Releasing, ReportsEveryWayTheGracefulRestartCanFail)
{
    restartCommand = "sudo apachectl -k start";
    EXPECT_FALSE(release.releaseApache(QString("/Volumes/Work")));
    EXPECT_EQ(nginxReloads, 1);

    restartCommand = "restart-apache.sh restart";
    EXPECT_TRUE(release.releaseApache(QString("/Volumes/Work")));
    EXPECT_THAT(administratorCommands.last().toStdString(), testing::HasSubstr("{ restart-apache.sh graceful ; }"));

    administratorOutput = "VINTORA_RESTART_FAILED:Syntax error on line 3";
    EXPECT_FALSE(release.releaseApache(QString("/Volumes/Work")));

    helper = [] { return true; };
    administratorCommands.clear();
    EXPECT_TRUE(release.releaseApache(QString("/Volumes/Work")));
    EXPECT_TRUE(administratorCommands.isEmpty());

    helper = []() -> bool { throw Error("Apache's configuration test failed."); };
    EXPECT_FALSE(release.releaseApache(QString("/Volumes/Work")));
}

TEST_F(Releasing, SearchesWithWholeCommandNamesUntilNothingHoldsTheDrive)
{
    int searches = 0;
    runner.on("lsof", [&](const QString&) -> QString {
        if (++searches < 3)
            return "COMMAND PID USER FD\nzsh 4211 alice cwd\n";
        throw CommandFailed("");
    });
    EXPECT_TRUE(release.waitForRelease("/Volumes/O'Brien", 10).isEmpty());
    EXPECT_EQ(searches, 3);
    EXPECT_EQ(clock.slept(), std::chrono::seconds(2));
    EXPECT_EQ(runner.commands().first(), "lsof +c 0 +f -- '/Volumes/O'\\''Brien'");

    searches = -100;
    EXPECT_EQ(release.waitForRelease("/Volumes/Work", 8).size(), 1);
    EXPECT_EQ(clock.slept(), std::chrono::seconds(2 + 7));
    EXPECT_TRUE(release.waitForRelease("/Volumes/Work", 0).isEmpty());
}
