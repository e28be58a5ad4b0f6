#include "vnta/Commands/PHPCommands.h"

#include "FakeSaveRoad.h"
#include "Printed.h"
#include "VintoraCore/Support/Error.h"
#include "vnta/Dispatcher.h"

#include <QDir>

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

using Mode = SiteEnvironment::Mode;
using Server = SiteEnvironment::Server;
using Kind = PHPOpcache::State::Kind;

const QString noModule = QStringLiteral("Warning: Apache has no PHP module, so .php files would be sent as source "
                                        "code. Run `vnta php shop.test <version>`.");

struct FakePHP {
    FakeSaveRoad road{{site("shop.test")}};
    bool homebrewApache = true;
    QStringList installed{"php", "php@8.3"};
    std::optional<QString> httpdConf = QStringLiteral("LoadModule php_module lib/httpd/modules/libphp.so\n");
    std::optional<QString> pinMessage;
    QList<std::pair<QString, std::optional<QString>>> pins;

    static Domain site(const QString& name)
    {
        Domain domain;
        domain.name = name;
        domain.path = "/Users/me/Sites/" + name + "/public";
        return domain;
    }

    SitePHP php()
    {
        return {
            .phpCatalog = [] { return QList<PHPVersion>{{"8.4", "php"}, {"8.3", "php@8.3"}, {"8.1", "php@8.1"}}; },
            .isInstalled = [this](const QString& formula) { return installed.contains(formula); },
            .supportsFPM = [this] { return homebrewApache; },
            .httpdConf = [this] { return httpdConf; },
            .hasApacheModule = [](const QString& text) { return text.startsWith("LoadModule php"); },
            .files = &road.files,
            .environments = &road.environments,
            .followComposerPin =
                [this](const QString& docroot, const std::optional<QString>& version) {
                    pins.append({docroot, version});
                    return pinMessage;
                },
        };
    }

    Printed run(const QStringList& line)
    {
        const SitePHP live = php();
        return ranAs(line, [&](const Invocation& invocation) { return Commands::php(invocation, live); });
    }
};

const SiteEnvironment tuned{.phpVersion = "8.4",
                            .mode = Mode::pro,
                            .iniOverrides = {{"memory_limit", "1G"}},
                            .server = Server::nginx,
                            .frontController = false};

} // namespace

TEST(PHPCommand, RefusesBeforeChangingAnything)
{
    struct Case {
        const char* name;
        QStringList line;
        bool homebrewApache;
        QString error;
    };
    for (const auto& [name, line, homebrewApache, error] : {
             Case{"too few words", {"php", "shop.test"}, true, "Usage: vnta php <site> <version|legacy>"},
             Case{
                 "too many words", {"php", "shop.test", "8.3", "now"}, true, "Usage: vnta php <site> <version|legacy>"},
             Case{"XAMPP",
                  {"php", "shop.test", "8.3"},
                  false,
                  "Error: Per-site PHP needs Homebrew Apache; this setup (system Apache, MAMP, XAMPP or a custom path) "
                  "is not supported."},
             Case{"site spelled otherwise", {"php", "SHOP.test", "8.3"}, true, "Error: Host 'SHOP.test' not found."},
             Case{"not in the catalog",
                  {"php", "shop.test", "7.0"},
                  true,
                  "Error: PHP 7.0 is not supported. Choose one of: 8.4, 8.3, 8.1, or 'legacy'."},
             Case{"legacy with a capital letter",
                  {"php", "shop.test", "Legacy"},
                  true,
                  "Error: PHP Legacy is not supported. Choose one of: 8.4, 8.3, 8.1, or 'legacy'."},
             Case{"formula not installed",
                  {"php", "shop.test", "8.1"},
                  true,
                  "Error: PHP 8.1 is not installed. Run `vnta stack install --php 8.1` first."},
         }) {
        SCOPED_TRACE(name);
        FakePHP fake{.homebrewApache = homebrewApache};
        fake.road.environments.set(tuned, "shop.test");
        const Printed printed = fake.run(line);
        EXPECT_EQ(printed.status, 1);
        EXPECT_THAT(printed.lines(), ElementsAre(error));
        EXPECT_THAT(fake.road.saved, IsEmpty());
        EXPECT_EQ(fake.road.environments.environment("shop.test"), tuned);
    }
}

TEST(PHPCommand, GivesTheSiteTheVersionAndLetsItsComposerPinFollow)
{
    FakePHP fresh{.pinMessage = "composer.json now pins PHP 8.3 (config.platform.php)."};
    const Printed printed = fresh.run({"php", "shop.test", "8.3"});
    EXPECT_EQ(printed.status, 0);
    EXPECT_THAT(printed.lines(), ElementsAre("Setting PHP 8.3 for 'shop.test'...",
                                             "composer.json now pins PHP 8.3 (config.platform.php).", "Done."));
    const SiteEnvironment easy{.phpVersion = "8.3"};
    EXPECT_THAT(fresh.road.saved, ElementsAre(easy));
    EXPECT_THAT(fresh.pins,
                ElementsAre(std::pair{QString("/Users/me/Sites/shop.test/public"), std::optional<QString>("8.3")}));

    FakePHP kept;
    kept.road.environments.set(tuned, "shop.test");
    EXPECT_THAT(kept.run({"php", "shop.test", "8.3"}).lines(),
                ElementsAre("Setting PHP 8.3 for 'shop.test'...", "Done."));
    SiteEnvironment moved = tuned;
    moved.phpVersion = "8.3";
    EXPECT_EQ(kept.road.environments.environment("shop.test"), moved) << "mode, overrides and server stay";
}

TEST(PHPCommand, LegacyHandsTheSiteBackToApacheAndWarnsWhenApacheHasNoPHP)
{
    struct Case {
        const char* name;
        bool stored;
        std::optional<QString> httpdConf;
        QStringList lines;
    };
    for (const auto& [name, stored, httpdConf, lines] : {
             Case{"no environment, module loaded",
                  false,
                  "LoadModule php_module lib/httpd/modules/libphp.so\n",
                  {"Setting PHP legacy for 'shop.test'...", "Done."}},
             Case{"module not loaded",
                  true,
                  "#LoadModule php_module lib/httpd/modules/libphp.so\n",
                  {"Setting PHP legacy for 'shop.test'...", noModule, "Done."}},
             Case{"httpd.conf unreadable", true, std::nullopt, {"Setting PHP legacy for 'shop.test'...", "Done."}},
         }) {
        SCOPED_TRACE(name);
        FakePHP fake{.httpdConf = httpdConf};
        if (stored)
            fake.road.environments.set(tuned, "shop.test");
        const Printed printed = fake.run({"php", "shop.test", "legacy"});
        EXPECT_EQ(printed.status, 0);
        EXPECT_EQ(printed.lines(), lines);
        EXPECT_THAT(fake.road.saved, ElementsAre(std::nullopt));
        EXPECT_THAT(fake.pins,
                    ElementsAre(std::pair{QString("/Users/me/Sites/shop.test/public"), std::optional<QString>()}));
    }
}

TEST(PHPCommand, PutsTheOldSettingBackWhenTheSaveFails)
{
    struct Case {
        const char* name;
        bool stored;
        QStringList failures;
        bool writes;
        qsizetype saves;
        QString outcome;
    };
    for (const auto& [name, stored, failures, writes, saves, outcome] : {
             Case{"nothing written, no environment before", false, {"Homebrew is not installed."}, false, 1, {}},
             Case{"nothing written", true, {"Homebrew is not installed."}, false, 1, {}},
             Case{"written and put back",
                  true,
                  {"PHP 8.3: php-fpm -t failed"},
                  true,
                  2,
                  "The previous PHP setting was restored."},
             Case{"written and left",
                  true,
                  {"PHP 8.3: php-fpm -t failed", "Apache did not restart"},
                  true,
                  2,
                  "Restoring the previous PHP setting also failed: Apache did not restart"},
         }) {
        SCOPED_TRACE(name);
        FakePHP fake;
        for (const QString& failure : failures)
            fake.road.failures.append({failure, writes});
        const std::optional<SiteEnvironment> before = stored ? std::optional(tuned) : std::nullopt;
        if (before)
            fake.road.environments.set(*before, "shop.test");
        const Printed printed = fake.run({"php", "shop.test", "8.3"});
        EXPECT_EQ(printed.status, 1);
        QStringList lines{"Setting PHP 8.3 for 'shop.test'...", "Error: " + failures[0]};
        if (!outcome.isEmpty())
            lines.append(outcome);
        EXPECT_EQ(printed.lines(), lines);
        EXPECT_EQ(fake.road.saved.size(), saves);
        EXPECT_EQ(fake.road.saved.value(1, before), before) << "the second save installs the old setting";
        EXPECT_EQ(fake.road.environments.environment("shop.test"), before);
        EXPECT_THAT(fake.pins, IsEmpty());
    }
}

TEST(PHPCommand, SaysSoWhenTheOldSettingCannotBeStoredAgain)
{
    FakePHP fake;
    fake.road.failures = {{"PHP 8.3: php-fpm -t failed", true}};
    // The environments file cannot be written after the first save.
    fake.road.duringSave = [&road = fake.road] {
        if (road.saved.size() == 1) {
            QDir(road.home.file("config")).removeRecursively();
            road.home.write("config", "not a folder");
        }
    };
    fake.road.environments.set(tuned, "shop.test");
    const Printed printed = fake.run({"php", "shop.test", "8.3"});
    EXPECT_EQ(printed.status, 1);
    ASSERT_EQ(printed.lines().size(), 3);
    EXPECT_EQ(printed.lines()[1], "Error: PHP 8.3: php-fpm -t failed");
    EXPECT_THAT(printed.lines()[2].toStdString(),
                StartsWith("Restoring the previous PHP setting also failed: Could not save the PHP settings: "));
    EXPECT_EQ(fake.road.saved.size(), 1) << "a second save would install the new setting again";
}

namespace {

struct FakeOpcache {
    QList<PHPOpcache::Version> versions{
        {.version = "8.4",
         .php = "/opt/homebrew/opt/php/bin/php",
         .scanDir = "/opt/homebrew/etc/php/8.4/conf.d",
         .memoryMB = 128,
         .state = {.kind = Kind::notSet}},
        {.version = "8.3",
         .php = "/opt/homebrew/opt/php@8.3/bin/php",
         .scanDir = "/opt/homebrew/etc/php/8.3/conf.d",
         .memoryMB = 64,
         .state = {.kind = Kind::custom, .file = "/opt/homebrew/etc/php/8.3/conf.d/ext-opcache.ini"}},
        {.version = "8.1",
         .php = "/opt/homebrew/opt/php@8.1/bin/php",
         .scanDir = "/opt/homebrew/etc/php/8.1/conf.d",
         .memoryMB = std::nullopt,
         .state = {.kind = Kind::opcacheOff}},
    };
    QStringList changed{"8.4"};
    std::optional<QString> failure;
    QStringList calls;

    OpcacheSizes opcache()
    {
        const auto change = [this](const QString& name) {
            return [this, name](const PHPOpcache::Restart& restart) {
                calls << name;
                if (failure)
                    throw Error(*failure);
                if (!changed.isEmpty())
                    restart();
                return changed;
            };
        };
        return {
            .versions = [this] { return versions; },
            .recommendedMB = [] { return 512; },
            .apply = change("apply"),
            .remove = change("remove"),
            .restartApache = [this] { calls << "restart"; },
        };
    }

    Printed run(const QStringList& line)
    {
        const OpcacheSizes live = opcache();
        return ranAs(line, [&](const Invocation& invocation) { return Commands::opcache(invocation, live); });
    }
};

} // namespace

TEST(OpcacheCommand, PrintsTheUsageUnlessOneKnownActionIsGiven)
{
    for (const QStringList& line :
         {QStringList{"opcache"}, QStringList{"opcache", "status", "now"}, QStringList{"opcache", "Apply"}}) {
        SCOPED_TRACE(line.join(' ').toStdString());
        FakeOpcache fake;
        const Printed printed = fake.run(line);
        EXPECT_EQ(printed.status, 1);
        EXPECT_THAT(printed.lines(), ElementsAre("Usage: vnta opcache status|apply|remove"));
        EXPECT_THAT(fake.calls, IsEmpty());
    }
}

TEST(OpcacheCommand, StatusListsEveryPHPAndTheRecommendedSize)
{
    FakeOpcache fake;
    const Printed printed = fake.run({"opcache", "status"});
    EXPECT_EQ(printed.status, 0);
    EXPECT_THAT(printed.lines(),
                ElementsAre("PHP 8.4: 128 MB, " + fake.versions[0].state.summary(),
                            "PHP 8.3: 64 MB, " + fake.versions[1].state.summary(),
                            "PHP 8.1: -, " + fake.versions[2].state.summary(), "Recommended for this Mac: 512 MB"));

    FakeOpcache none{.versions = {}};
    const Printed empty = none.run({"opcache", "status"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_THAT(empty.lines(), ElementsAre("No Homebrew PHP found.", "Recommended for this Mac: 512 MB"));
}

TEST(OpcacheCommand, ApplyAndRemoveTellWhatChangedAndWhatWasLeftAlone)
{
    const QString leftAlone = "PHP 8.3 left alone: sizes are set in /opt/homebrew/etc/php/8.3/conf.d/ext-opcache.ini";
    FakeOpcache fake{.changed = {"8.4", "8.1"}};
    const Printed applied = fake.run({"opcache", "apply"});
    EXPECT_EQ(applied.status, 0);
    EXPECT_THAT(applied.lines(), ElementsAre("Restarting Apache...", "Done: PHP 8.4, 8.1.", leftAlone));
    EXPECT_THAT(fake.calls, ElementsAre("apply", "restart"));

    FakeOpcache unchanged{.changed = {}};
    const Printed removed = unchanged.run({"opcache", "remove"});
    EXPECT_EQ(removed.status, 0);
    EXPECT_THAT(removed.lines(), ElementsAre("Nothing to change.", leftAlone));
    EXPECT_THAT(unchanged.calls, ElementsAre("remove"));

    FakeOpcache refused{.failure = "PHP 8.4 did not accept the new opcache size; the change was undone."};
    const Printed failed = refused.run({"opcache", "apply"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_THAT(failed.lines(),
                ElementsAre("Error: PHP 8.4 did not accept the new opcache size; the change was undone."));
}

TEST(PHP, TheLiveCommandFollowsTheProjectsComposerPin)
{
    // Without a version the pin is left for the user; the words are the core's, as the app shows them.
    TemporaryFolder home;
    home.write("shop/composer.json", R"({"config": {"platform": {"php": "8.1.2"}}})");
    const QString docroot = home.file("shop/public");
    QDir().mkpath(docroot);
    EXPECT_EQ(SitePHP::live().followComposerPin(docroot, std::nullopt),
              "composer.json still pins PHP 8.1.2 (config.platform.php); change it if Apache's PHP is different.");
    EXPECT_EQ(SitePHP::live().followComposerPin(home.file("elsewhere"), "8.3"), std::nullopt);
}
