#include "vnta/Commands/ServerCommands.h"

#include "FakeSaveRoad.h"
#include "Printed.h"
#include "VintoraCore/Support/Error.h"
#include "vnta/Dispatcher.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using Mode = SiteEnvironment::Mode;
using Server = SiteEnvironment::Server;

const QString notReady = QStringLiteral("nginx is not installed. Run `vnta nginx install` or choose Set up nginx in "
                                        "the site's PHP options.");

struct FakeServers {
    FakeSaveRoad road{{site("shop.test"), site("blog.test")}};
    bool homebrewApache = true;
    bool installed = true;
    QStringList problems;
    std::optional<QString> setupFailure;

    static Domain site(const QString& name)
    {
        Domain domain;
        domain.name = name;
        domain.path = "/Users/me/Sites/" + name;
        return domain;
    }

    ServerChoice servers()
    {
        return {
            .nginxInstalled = [this] { return installed; },
            .nginxProblems = [this] { return problems; },
            .setUpNginx =
                [this](const std::function<void(const QString&)>& progress) {
                    if (!installed)
                        progress("Installing nginx");
                    progress("Enabling Apache's proxy modules");
                    if (setupFailure)
                        throw Error(*setupFailure);
                },
            .supportsFPM = [this] { return homebrewApache; },
            .files = &road.files,
            .environments = &road.environments,
        };
    }

    Printed run(int (*command)(const Invocation&, const ServerChoice&), const QStringList& line)
    {
        const ServerChoice live = servers();
        return ranAs(line, [&](const Invocation& invocation) { return command(invocation, live); });
    }
};

const SiteEnvironment onApache{.phpVersion = "8.3", .iniOverrides = {}, .frontController = false};

} // namespace

TEST(NginxCommand, PrintsTheUsageForAMissingOrUnknownAction)
{
    for (const QStringList& line :
         {QStringList{"nginx"}, QStringList{"nginx", "start"}, QStringList{"nginx", "Status"}}) {
        SCOPED_TRACE(line.join(' ').toStdString());
        FakeServers fake;
        const Printed printed = fake.run(Commands::nginx, line);
        EXPECT_EQ(printed.status, 1);
        EXPECT_THAT(printed.lines(), ElementsAre("Usage: vnta nginx status | install"));
    }
}

TEST(NginxCommand, StatusTellsWhetherNginxSitesCanBeMade)
{
    FakeServers ready;
    const Printed fine = ready.run(Commands::nginx, {"nginx", "status", "extra"});
    EXPECT_EQ(fine.status, 0);
    EXPECT_THAT(fine.lines(), ElementsAre("nginx: installed", "Ready: nginx sites can be created."));

    FakeServers missing{.installed = false, .problems = {notReady}};
    const Printed problems = missing.run(Commands::nginx, {"nginx", "status"});
    EXPECT_EQ(problems.status, 1);
    EXPECT_THAT(problems.lines(), ElementsAre("nginx: not installed", "✗ " + notReady));
}

TEST(NginxCommand, InstallTellsEachStepAndItsEnd)
{
    FakeServers missing{.installed = false};
    const Printed printed = missing.run(Commands::nginx, {"nginx", "install"});
    EXPECT_EQ(printed.status, 0);
    EXPECT_THAT(printed.lines(), ElementsAre("Installing nginx...", "Enabling Apache's proxy modules...", "Done."));

    FakeServers refused{.setupFailure = "httpd -t failed: Syntax error on line 3"};
    const Printed failed = refused.run(Commands::nginx, {"nginx", "install"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_THAT(failed.lines(),
                ElementsAre("Enabling Apache's proxy modules...", "Error: httpd -t failed: Syntax error on line 3"));
}

TEST(ServerCommand, RefusesBeforeChangingAnything)
{
    struct Case {
        const char* name;
        QStringList line;
        bool homebrewApache;
        bool stored;
        QStringList problems;
        QStringList lines;
    };
    const QString usageLine = "Usage: vnta server <site> apache|nginx";
    for (const auto& [name, line, homebrewApache, stored, problems, lines] : {
             Case{"too few words", {"server", "shop.test"}, true, true, {}, {usageLine}},
             Case{"too many words", {"server", "shop.test", "nginx", "now"}, true, true, {}, {usageLine}},
             Case{"capital letter", {"server", "shop.test", "Nginx"}, true, true, {}, {usageLine}},
             Case{"MAMP, moving back to Apache",
                  {"server", "shop.test", "apache"},
                  false,
                  true,
                  {},
                  {"Error: nginx sites need Homebrew Apache; this setup (system Apache, MAMP, XAMPP or a custom path) "
                   "is not supported."}},
             Case{"site spelled otherwise",
                  {"server", "Shop.test", "nginx"},
                  true,
                  true,
                  {},
                  {"Error: Host 'Shop.test' not found."}},
             Case{"no PHP of its own",
                  {"server", "shop.test", "apache"},
                  true,
                  false,
                  {},
                  {"Error: 'shop.test' runs on the Apache PHP module. Give it a PHP version first: vnta php shop.test "
                   "<version>"}},
             Case{"nginx not ready",
                  {"server", "shop.test", "nginx"},
                  true,
                  true,
                  {notReady},
                  {"✗ " + notReady, "Run `vnta nginx install` first."}},
         }) {
        SCOPED_TRACE(name);
        FakeServers fake{.homebrewApache = homebrewApache, .problems = problems};
        if (stored)
            fake.road.environments.set(onApache, "shop.test");
        const Printed printed = fake.run(Commands::server, line);
        EXPECT_EQ(printed.status, 1);
        EXPECT_EQ(printed.lines(), lines);
        EXPECT_THAT(fake.road.saved, IsEmpty());
        EXPECT_EQ(fake.road.environments.environment("shop.test"), stored ? std::optional(onApache) : std::nullopt);
    }
}

TEST(ServerCommand, KeepsASiteOnTheServerItUsesWithoutSaving)
{
    FakeServers fake;
    fake.road.environments.set(onApache, "shop.test");
    const Printed printed = fake.run(Commands::server, {"server", "shop.test", "apache"});
    EXPECT_EQ(printed.status, 0);
    EXPECT_THAT(printed.lines(), ElementsAre("'shop.test' already uses apache."));
    EXPECT_THAT(fake.road.saved, IsEmpty());
}

TEST(ServerCommand, MovesTheSiteAndSetsItsMode)
{
    const QMap<QString, QString> overrides{{"memory_limit", "512M"}};
    struct Case {
        const char* name;
        SiteEnvironment before;
        const char* target;
        SiteEnvironment after;
    };
    for (const auto& [name, before, target, after] : {
             Case{"to nginx",
                  onApache,
                  "nginx",
                  {.phpVersion = "8.3", .mode = Mode::pro, .server = Server::nginx, .frontController = false}},
             Case{"back to Apache without overrides",
                  {.phpVersion = "8.3", .mode = Mode::pro, .server = Server::nginx},
                  "apache",
                  {.phpVersion = "8.3", .mode = Mode::easy}},
             Case{"back to Apache with overrides",
                  {.phpVersion = "8.3", .mode = Mode::pro, .iniOverrides = overrides, .server = Server::nginx},
                  "apache",
                  {.phpVersion = "8.3", .mode = Mode::pro, .iniOverrides = overrides}},
         }) {
        SCOPED_TRACE(name);
        FakeServers fake;
        fake.road.environments.set(before, "shop.test");
        const Printed printed = fake.run(Commands::server, {"server", "shop.test", target});
        EXPECT_EQ(printed.status, 0);
        EXPECT_THAT(printed.lines(), ElementsAre(QString("Serving 'shop.test' with ") + target + "...", "Done."));
        EXPECT_THAT(fake.road.saved, ElementsAre(after));
        EXPECT_EQ(fake.road.environments.environment("shop.test"), after);
    }
}

TEST(ServerCommand, PutsTheOldServerBackWhenTheSaveFails)
{
    const SiteEnvironment onNginx{
        .phpVersion = "8.3", .mode = Mode::pro, .server = Server::nginx, .frontController = false};
    struct Case {
        const char* name;
        QList<SaveFailure> failures;
        qsizetype saves;
        QString outcome;
    };
    for (const auto& [name, failures, saves, outcome] : {
             Case{"nothing was written", {{"nginx -t failed", false}}, 1, {}},
             Case{"files were written and put back",
                  {{"PHP 8.3: php-fpm -t failed", true}},
                  2,
                  "The previous server setting was restored."},
             Case{"files were written and stay",
                  {{"PHP 8.3: php-fpm -t failed", true}, {"disk full", true}},
                  2,
                  "Restoring the previous server setting also failed: disk full"},
         }) {
        SCOPED_TRACE(name);
        FakeServers fake;
        fake.road.failures = failures;
        fake.road.environments.set(onApache, "shop.test");
        const Printed printed = fake.run(Commands::server, {"server", "shop.test", "nginx"});
        EXPECT_EQ(printed.status, 1);
        QStringList lines{"Serving 'shop.test' with nginx...", "Error: " + failures[0].message};
        if (!outcome.isEmpty())
            lines.append(outcome);
        EXPECT_EQ(printed.lines(), lines);
        EXPECT_EQ(fake.road.saved.size(), saves);
        EXPECT_EQ(fake.road.saved.value(0), onNginx);
        EXPECT_EQ(fake.road.saved.value(1, onApache), onApache) << "the second save installs the old server";
        EXPECT_EQ(fake.road.environments.environment("shop.test"), onApache);
    }
}
