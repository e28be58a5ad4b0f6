#include "VintoraCore/Setup/ComposerPlatform.h"

#include "Kit/FakeRunner.h"
#include "Kit/Matchers.h"
#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Support/CommandFailed.h"

#include <gmock/gmock.h>

using testing::IsEmpty;

namespace {

const QList<PHPVersion> catalog = PHPCatalog::builtIn();
const auto executable = [](const QString&) { return true; };

QByteArray pinning(const QString& pin)
{
    return R"({"config": {"platform": {"php": ")" + pin.toUtf8() + R"("}}})";
}

struct Project {
    TemporaryFolder folder;
    FakeRunner runner;
    BrewManager brew{runner, [](const QString& path) { return path == u"/opt/homebrew/bin/brew"; }};

    std::optional<ComposerPlatform::PinReport> follow(const std::optional<QString>& version,
                                                      const QString& docroot = {})
    {
        return ComposerPlatform::followPHPChange(docroot.isEmpty() ? folder.path() : docroot, version, catalog, runner,
                                                 brew, executable);
    }
};

TEST(ComposerPlatform, ReadsOnlyATextPin)
{
    for (const auto& [contents, pin] : QList<std::pair<QByteArray, std::optional<QString>>>{
             {pinning("8.2.10"), "8.2.10"},
             {R"({"config": {"platform": {"php": 8.2}}})", std::nullopt},
             {R"({"config": {}})", std::nullopt},
             {"{", std::nullopt},
         }) {
        TemporaryFolder folder;
        folder.write("composer.json", contents);
        EXPECT_EQ(ComposerPlatform::pinnedVersion(folder.path()), pin) << contents.toStdString();
    }
}

TEST(ComposerPlatform, RunsComposerUnderTheSitesPHPWithEveryPathOneWord)
{
    const PHPVersion php{"8.3", "php@8.3"};
    EXPECT_EQ(ComposerPlatform::invocation(php, "/opt/homebrew", [](const QString&) { return false; }),
              "'/opt/homebrew/opt/php@8.3/bin/php' \"$(command -v composer)\"");
    EXPECT_EQ(
        ComposerPlatform::pinCommand("/Users/o'hara/shop", php, "/opt/homebrew", executable),
        "set -e; v=$('/opt/homebrew/opt/php@8.3/bin/php' -r 'echo PHP_VERSION;'); "
        "'/opt/homebrew/opt/php@8.3/bin/php' '/opt/homebrew/bin/composer' config "
        "--working-dir='/Users/o'\\''hara/shop' platform.php \"$v\"; if [ -f '/Users/o'\\''hara/shop/composer.lock' "
        "]; then '/opt/homebrew/opt/php@8.3/bin/php' '/opt/homebrew/bin/composer' update --lock --no-install "
        "--no-scripts --no-interaction --working-dir='/Users/o'\\''hara/shop'; fi");
    EXPECT_THAT(ComposerPlatform::createProjectCommand("laravel/laravel", "/s", php, "/opt/homebrew", executable),
                ContainsText("&& echo 'vintora: composer.lock re-resolved for this PHP'; fi"));
}

TEST(ComposerPlatform, FollowsAPHPChangeOnlyWhenThePinNoLongerFits)
{
    for (const auto& [pin, version, runs] : QList<std::tuple<QString, QString, bool>>{
             {"8.3.12", "8.3", false}, {"8.3", "8.3", false}, {"8.30", "8.3", true}, {"8.2.1", "8.3", true}}) {
        SCOPED_TRACE((pin + " to " + version).toStdString());
        Project project;
        project.folder.write("composer.json", pinning(pin));
        const auto report = project.follow(version);
        EXPECT_EQ(project.runner.commands().isEmpty(), !runs);
        if (runs)
            EXPECT_EQ(report,
                      (ComposerPlatform::PinReport{"composer.json now pins PHP 8.3 (config.platform.php).", false}));
        else
            EXPECT_FALSE(report);
    }

    Project apache;
    apache.folder.write("composer.json", pinning("8.3"));
    EXPECT_EQ(
        apache.follow(std::nullopt),
        (ComposerPlatform::PinReport{
            "composer.json still pins PHP 8.3 (config.platform.php); change it if Apache's PHP is different.", true}));
    EXPECT_THAT(apache.runner.commands(), IsEmpty());

    Project web;
    web.folder.write("composer.json", pinning("8.2.1"));
    web.folder.write("public/index.php", "");
    web.follow("8.3", web.folder.file("public"));
    EXPECT_THAT(web.runner.commands().value(0), ContainsText("--working-dir='" + web.folder.path() + "' platform.php"));
}

TEST(ComposerPlatform, AFailedLockRefreshSaysTheNewPinIsWritten)
{
    Project project;
    project.folder.write("composer.json", pinning("8.2.1"));
    project.runner.on("platform.php", [&](const QString&) -> QString {
        project.folder.write("composer.json", pinning("8.3.29"));
        throw CommandFailed("Your requirements could not be resolved");
    });
    EXPECT_EQ(project.follow("8.3"),
              (ComposerPlatform::PinReport{"composer.json now pins PHP 8.3 (config.platform.php), but composer.lock "
                                           "could not be refreshed: Command failed: Your requirements could not be "
                                           "resolved",
                                           true}));

    Project unchanged;
    unchanged.folder.write("composer.json", pinning("8.2.1"));
    unchanged.runner.failOn("platform.php", "php: not found");
    EXPECT_EQ(
        unchanged.follow("8.3"),
        (ComposerPlatform::PinReport{
            "Could not update the PHP pin in composer.json (still 8.2.1): Command failed: php: not found", true}));
}

} // namespace
