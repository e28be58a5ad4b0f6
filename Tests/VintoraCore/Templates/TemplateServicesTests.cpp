#include "Kit/FakeRunner.h"
#include "Kit/Matchers.h"
#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Databases/MySQLClient.h"
#include "VintoraCore/Support/CommandFailed.h"
#include "VintoraCore/Templates/ProjectInstaller.h"
#include "VintoraCore/Templates/TemplateApplyService.h"
#include "VintoraCore/Templates/TemplateDatabase.h"
#include "VintoraCore/Templates/TemplateError.h"

#include <QFileInfo>

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

SiteTemplate builtIn(const QString& id)
{
    return *TemplateCatalog::find(TemplateCatalog::builtIn(), id);
}

struct Client {
    TemporaryFolder folder;
    FakeRunner runner;
    MySQLClient client{{.runner = &runner, .localSocket = folder.file("local.sock"), .bootTime = [] {
                            return std::optional<QDateTime>();
                        }}};
    LiveTemplateDatabase database{runner, client};
};

TEST(LiveTemplateDatabase, SpeaksToTheLocalServerWithCheckedNames)
{
    Client live;
    live.runner.on("SHOW DATABASES", "shop\r\n  blog \t\nmysql\n\n");
    live.runner.on("CURRENT_USER", "alice@localhost\n");
    EXPECT_EQ(live.database.names(), (QSet<QString>{"shop", "blog", "mysql"}));
    EXPECT_EQ(live.database.currentUser(), "alice");
    live.database.createExclusive(QStringLiteral("café_$1"));
    EXPECT_THAT(live.runner.commands(),
                ElementsAre("mysql -N -e 'SHOW DATABASES'", "mysql -N -e 'SELECT CURRENT_USER()'",
                            "mysql -e 'CREATE DATABASE `café_$1`'"));

    for (const QString& name : {QString(65, u'a'), QString(), QStringLiteral("a-b"), QStringLiteral("a.b"),
                                QStringLiteral("a b"), QStringLiteral("a`b")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(live.database.exists(name), TemplateError);
        EXPECT_THROW(live.database.createExclusive(name), TemplateError);
        EXPECT_THROW(live.database.drop(name), TemplateError);
    }
    EXPECT_EQ(live.runner.commands().size(), 3);

    Client failing;
    failing.runner.failOn("CURRENT_USER", "ERROR 2002");
    EXPECT_FALSE(failing.database.currentUser());
}

TEST(LiveTemplateDatabase, ATableCountThatIsNoNumberFailsRatherThanReadingAsNone)
{
    Client live;
    live.runner.on("information_schema.tables", "Welcome to zsh\n");
    EXPECT_THROW(live.database.tableCount("shop"), CommandFailed);
}

TEST(ProjectInstaller, QuotesEveryPathAndName)
{
    const ProjectInstaller::Setting homebrew{"/opt/homebrew", [](const QString&) { return true; },
                                             "https://example.org/releases"};
    const QString path = "/Users/ann/Sites/o'hara";
    EXPECT_EQ(ProjectInstaller::scaffoldCommand({Scaffold::Kind::wordPress, {}}, path, {}, homebrew),
              "wp core download --path='/Users/ann/Sites/o'\\''hara'");
    EXPECT_EQ(ProjectInstaller::scaffoldCommand(Scaffold::composer("laravel/laravel"), path, {}, homebrew),
              "tmp=$(mktemp -d) && trap 'rm -rf \"$tmp\"' EXIT && cd \"$tmp\" && "
              "composer create-project --no-interaction 'laravel/laravel' '/Users/ann/Sites/o'\\''hara'");
    EXPECT_EQ(ProjectInstaller::scaffoldCommand({Scaffold::Kind::drupal, {}}, path, {}, homebrew),
              ProjectInstaller::scaffoldCommand(Scaffold::composer("drupal/recommended-project"), path, {}, homebrew));
    EXPECT_FALSE(ProjectInstaller::scaffoldCommand({}, path, {}, homebrew));
    EXPECT_THAT(*ProjectInstaller::scaffoldCommand({Scaffold::Kind::joomla, {}}, path, {}, homebrew),
                ContainsText("curl -fsSLI -o /dev/null -w '%{url_effective}' https://example.org/releases/latest); "));

    const PHPVersion php{"8.3", "php@8.3"};
    EXPECT_THROW(ProjectInstaller::scaffoldCommand(Scaffold::composer("laravel/laravel"), path, php,
                                                   {std::nullopt, [](const QString&) { return true; }}),
                 BrewManager::NotInstalled);
}

TEST(ProjectInstaller, TakesAReleasePageFromTheSettingOnlyWhenItIsAPlainAddress)
{
    for (const auto& [address, taken] : QList<std::pair<QString, bool>>{
             {"https://mirror.example.org/joomla/releases", true},
             {"http://127.0.0.1:8080/releases", true},
             {"http://mirror.example.org/releases", false},
             {"https://example.org/$(touch x)", false},
             {"https://example.org/a b", false},
         }) {
        SCOPED_TRACE(address.toStdString());
        qputenv("VINTORA_JOOMLA_RELEASES", address.toUtf8());
        EXPECT_EQ(ProjectInstaller::joomlaReleasesAddress(),
                  taken ? address : ProjectInstaller::officialJoomlaReleases);
    }
    qunsetenv("VINTORA_JOOMLA_RELEASES");
}

TemplateApplyService::PreviewFacts facts(bool saved, std::optional<SiteEnvironment> environment = {})
{
    return {
        .siteExists = [saved](const QString&) { return saved; },
        .existingEnvironment = [environment](const QString&) { return environment; },
        .installedFormulae = [] { return QSet<QString>{"php@8.3", "composer"}; },
        .databaseNames = []() -> QSet<QString> { throw CommandFailed("ERROR 2002 (HY000): Can't connect"); },
        .databasePrefix = [] { return QString(); },
    };
}

TEST(TemplateApplyService, PreviewsWithTheRealFolderAndWarnsOfTheMoveFromModPHP)
{
    TemporaryFolder folder;
    const QString real = QFileInfo(folder.path()).canonicalFilePath();
    QFile::link(real, real + "-link");
    const Domain site{.name = "shop.test", .path = real + "-link/shop"};

    const auto preview =
        TemplateApplyService::preview(builtIn("laravel"), site, {}, false, PHPCatalog::builtIn(), facts(true));
    EXPECT_EQ(preview.domain.path, real + "/shop");
    EXPECT_EQ(preview.switchesFromModPHP, "8.3");
    EXPECT_EQ(preview.modPHPWarning(), "Switches this site from the Apache PHP module (mod_php) to PHP-FPM 8.3: it "
                                       "will run on its own PHP 8.3 pool, not the PHP Apache loads. Existing files are "
                                       "not overwritten.");
    EXPECT_TRUE(preview.needsConfirmation());
    QFile::remove(real + "-link");

    const auto newSite = TemplateApplyService::preview(builtIn("plain-php"), {.name = "shop.test", .path = real}, {},
                                                       true, PHPCatalog::builtIn(), facts(true));
    EXPECT_FALSE(newSite.switchesFromModPHP);
    const SiteEnvironment same{.phpVersion = "8.3", .frontController = false};
    EXPECT_FALSE(TemplateApplyService::replacedEnvironment(newSite.changes, same));
    EXPECT_EQ(TemplateApplyService::replacedEnvironment(newSite.changes, SiteEnvironment{.phpVersion = "8.2"}),
              SiteEnvironment{.phpVersion = "8.2"});
}

TEST(TemplateApplyService, StaticSitesNeedNoHomebrewApache)
{
    const AppConfiguration mamp = AppConfiguration::defaultMAMP();
    EXPECT_FALSE(TemplateApplyService::unsupportedReason(builtIn("static-html"), false, mamp, "/opt/homebrew"));
    EXPECT_THAT(*TemplateApplyService::unsupportedReason(builtIn("laravel"), false, mamp, "/opt/homebrew"),
                ContainsText("needs per-site PHP"));
    EXPECT_EQ(TemplateApplyService::unsupportedReason(builtIn("static-html"), true, mamp, "/opt/homebrew"),
              TemplateError::offloadedSite().message());
}

} // namespace
