#include "vintora/Logs/LogFollower.h"

#include "Kit/EventLoop.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Records/PoolName.h"

#include <QFile>

#include <gmock/gmock.h>

using namespace std::chrono_literals;

namespace {

// A site whose Apache logs lie in a temporary folder, and whose PHP environment the test sets.
struct Fixture {
    TemporaryFolder folder;
    Domain site{.name = "shop.test", .path = "/Users/alice/Sites/shop"};
    std::optional<SiteEnvironment> environment;

    LogFollower::Setting setting()
    {
        return {.apacheLogDir = folder.file("httpd"),
                .fpmRoot = folder.file("fpm"),
                .environment = [this](const QString&) { return environment; },
                .pollInterval = 20ms};
    }

    void append(const QString& relative, const QByteArray& text) const
    {
        QFile file(folder.file(relative));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(text);
    }
};

} // namespace

TEST(LogFollower, AFreshStartDoesNotListTheTailTwice)
{
    Fixture f;
    f.folder.write("httpd/error.log", "[Mon Dec 28 10:00:00.000000 2026] [core:error] first\n");
    LogFollower follower(f.site, f.setting());
    follower.start();
    ASSERT_TRUE(processEventsUntil([&] { return follower.buffer().entries().size() == 1; }));

    follower.buffer().filter = "first";
    follower.stop();
    follower.start();
    ASSERT_TRUE(processEventsUntil([&] { return !follower.buffer().entries().isEmpty(); }));
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(follower.buffer().entries().size(), 1);
    EXPECT_EQ(follower.buffer().filter, "first");
}

TEST(LogFollower, TheBackgroundPausesTheSameTailerWithoutRereading)
{
    Fixture f;
    f.folder.write("httpd/access.log", "127.0.0.1 - - [28/Dec/2026:10:00:00 +0000] \"GET / HTTP/1.1\" 200 5\n");
    LogFollower follower(f.site, f.setting());
    follower.start();
    ASSERT_TRUE(processEventsUntil([&] { return follower.buffer().entries().size() == 1; }));
    follower.suspend();
    f.append("httpd/access.log", "127.0.0.1 - - [28/Dec/2026:10:00:01 +0000] \"GET /a HTTP/1.1\" 200 5\n");
    follower.resume();
    ASSERT_TRUE(processEventsUntil([&] { return follower.buffer().entries().size() == 2; }));
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(follower.buffer().entries().size(), 2);
}

TEST(LogFollower, FollowsTheNewFilesWhenTheSiteGetsItsOwnPHP)
{
    Fixture f;
    LogFollower follower(f.site, f.setting());
    follower.start();
    EXPECT_EQ(follower.sources().size(), 2);
    EXPECT_FALSE(follower.filesExist());

    follower.siteChanged(f.site);
    EXPECT_EQ(follower.sources().size(), 2);

    f.environment = SiteEnvironment{.phpVersion = "8.2", .server = SiteEnvironment::Server::nginx};
    follower.siteChanged(f.site);
    ASSERT_EQ(follower.sources().size(), 4);
    EXPECT_EQ(follower.sources()[1].kind, LogSource::Kind::nginxError);
    f.folder.write("fpm/8.2/logs/" + poolName(f.site.name) + ".php-error.log",
                   "[28-Dec-2026 10:00:00 UTC] PHP Fatal error: boom\n");
    ASSERT_TRUE(processEventsUntil([&] { return !follower.buffer().entries().isEmpty(); }));
    EXPECT_EQ(follower.buffer().entries().first().line.source, LogSource::Kind::php);
}
