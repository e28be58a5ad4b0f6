#include "VintoraCore/Templates/TemplatePlanner.h"

#include "VintoraCore/Templates/TemplateError.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

using Change = PlannedChange;
using Mode = SiteEnvironment::Mode;
using Server = SiteEnvironment::Server;

SiteTemplate builtIn(const QString& id)
{
    return *TemplateCatalog::find(TemplateCatalog::builtIn(), id);
}

struct Machine {
    QSet<QString> installed;
    QSet<QString> databases;
    QSet<QString> files;
    std::optional<bool> folderEmpty = true;
    std::optional<SiteEnvironment> environment;
    QString prefix;
    QStringList nginxProblems;
    bool offloaded = false;

    PlanningFacts facts() const
    {
        return {
            .installed = installed,
            .isOffloaded = offloaded,
            .fileExists = [this](const QString& path) { return files.contains(path); },
            .isDirectoryEmpty = [this](const QString&) { return folderEmpty; },
            .databaseExists = [this](const QString& name) { return databases.contains(name); },
            .phpCatalog = PHPCatalog::builtIn(),
            .nginxProblems = nginxProblems,
            .existingEnvironment = environment,
            .databasePrefix = prefix,
        };
    }
};

Domain site(const QString& name = "shop.test", const QString& path = "/Users/ann/Sites/shop")
{
    return {.name = name, .path = path};
}

TemplateError refusal(const SiteTemplate& t, const Domain& d, const TemplateOptions& options, const Machine& machine)
{
    try {
        TemplatePlanner::plan(t, d, options, machine.facts());
    } catch (const TemplateError& error) {
        return error;
    }
    ADD_FAILURE() << "the plan was not refused";
    return TemplateError::offloadedSite();
}

TEST(TemplatePlanner, PlansAPlainPHPSiteInANewFolder)
{
    Machine machine;
    machine.folderEmpty.reset();
    const QList<Change> changes = TemplatePlanner::plan(builtIn("plain-php"), site(), {}, machine.facts());
    const SiteEnvironment environment{.phpVersion = "8.3", .frontController = false};
    EXPECT_THAT(changes, ElementsAre(Change::brewInstall("php@8.3"), Change::createFolder("/Users/ann/Sites/shop"),
                                     Change::writeFile("index.php"), Change::setEnvironment(environment),
                                     Change::configureMail()));
    EXPECT_EQ(changes[3].title(), "Use the PHP 8.3 environment");
}

TEST(TemplatePlanner, PlansLaravelInAnEmptyFolderAndNumbersATakenDatabase)
{
    Machine machine{.installed = {"php@8.3", "composer"}};
    const auto laravel = [&] { return TemplatePlanner::plan(builtIn("laravel"), site(), {}, machine.facts()); };
    const QList<Change> changes = laravel();
    EXPECT_THAT(changes,
                ElementsAre(Change::runScaffold(Scaffold::composer("laravel/laravel")),
                            Change::setDocroot("/Users/ann/Sites/shop/public"), Change::createDatabase("shop_test"),
                            Change::setEnvironment({.phpVersion = "8.3", .frontController = true}),
                            Change::configureMail()));
    EXPECT_EQ(changes[0].title(), "Install laravel/laravel with Composer");

    machine.databases = {"shop_test"};
    EXPECT_EQ(laravel()[2], Change::createDatabase("shop_test_2"));
    for (int number = 2; number <= 1000; ++number)
        machine.databases << "shop_test_" + QString::number(number);
    EXPECT_EQ(refusal(builtIn("laravel"), site(), {}, machine), TemplateError::databaseHasTables("shop_test"));
}

TEST(TemplatePlanner, NamesDatabasesFromTheSite)
{
    EXPECT_EQ(TemplatePlanner::databaseName("My-Shop.test", ""), "my_shop_test");
    EXPECT_EQ(TemplatePlanner::databaseName("4shop.test", ""), "s_4shop_test");
    EXPECT_EQ(TemplatePlanner::databaseName("4shop.test", "bob__"), "bob__4shop_test");
    EXPECT_EQ(TemplatePlanner::databaseName(QString(80, u'a'), "").size(), 64);
    EXPECT_EQ(TemplatePlanner::sanitized(QStringLiteral("Ab\U0001F600c")), "_b_c");
}

TEST(TemplatePlanner, RefusesWhatItCannotDoSafely)
{
    const TemplateOptions pro{.mode = Mode::pro};
    const auto withDatabase = [&](const QString& name) {
        TemplateOptions options = pro;
        options.databaseName = name;
        return options;
    };
    const TemplateOptions nginx{.mode = Mode::pro, .server = Server::nginx};
    SiteTemplate unusable = builtIn("laravel");
    unusable.defaultPHP = "5.6";

    struct Case {
        const char* name;
        SiteTemplate siteTemplate;
        Domain site;
        TemplateOptions options;
        Machine machine;
        TemplateError expected;
    };
    const QList<Case> cases{
        {"invalid template",
         unusable,
         site(),
         {},
         {},
         TemplateError::templateInvalid({"defaultPHP '5.6' is not in the PHP catalog"})},
        {"unsafe site name", builtIn("laravel"), site("shop test"), {}, {}, TemplateError::domainUnsafe("shop test")},
        {"trailing slash",
         builtIn("laravel"),
         site("shop.test", "/Users/ann/shop/"),
         {},
         {},
         TemplateError::pathUnsafe("/Users/ann/shop/")},
        {"doubled slash",
         builtIn("laravel"),
         site("shop.test", "/Users//shop"),
         {},
         {},
         TemplateError::pathUnsafe("/Users//shop")},
        {"dot dot",
         builtIn("laravel"),
         site("shop.test", "/Users/ann/../bob"),
         {},
         {},
         TemplateError::pathUnsafe("/Users/ann/../bob")},
        {"offloaded", builtIn("laravel"), site(), {}, {.offloaded = true}, TemplateError::offloadedSite()},
        {"static site on nginx even while nginx is not ready",
         builtIn("static-html"),
         site(),
         nginx,
         {.nginxProblems = {"nginx is not installed."}},
         TemplateError::nginxNeedsPHP()},
        {"nginx not ready",
         builtIn("laravel"),
         site(),
         nginx,
         {.nginxProblems = {"nginx is not installed."}},
         TemplateError::nginxNotReady({"nginx is not installed."})},
        {"PHP missing from the catalog",
         builtIn("laravel"),
         site(),
         {.phpVersion = "5.6", .mode = Mode::pro},
         {},
         TemplateError::phpVersionUnavailable("5.6")},
        {"ini key with a capital",
         builtIn("laravel"),
         site(),
         {.iniOverrides = {{"Memory", "1G"}}, .mode = Mode::pro},
         {},
         TemplateError::iniOverrideInvalid("Memory")},
        {"65 character name",
         builtIn("laravel"),
         site(),
         withDatabase(QString(65, u'a')),
         {},
         TemplateError::databaseNameInvalid(QString(65, u'a'))},
        {"name that is only the prefix",
         builtIn("laravel"),
         site(),
         withDatabase("bob__"),
         {.prefix = "bob__"},
         TemplateError::databaseNameNeedsPrefix("bob__", "bob__")},
        {"name without the prefix",
         builtIn("laravel"),
         site(),
         withDatabase("shop"),
         {.prefix = "bob__"},
         TemplateError::databaseNameNeedsPrefix("shop", "bob__")},
        {"chosen name taken",
         builtIn("laravel"),
         site(),
         withDatabase("shop"),
         {.databases = {"shop"}},
         TemplateError::databaseHasTables("shop")},
        {"installer into a folder with content",
         builtIn("laravel"),
         site(),
         {},
         {.folderEmpty = false},
         TemplateError::folderNotEmptyForScaffold()},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(refusal(each.siteTemplate, each.site, each.options, each.machine), each.expected);
    }
    EXPECT_EQ(TemplateError::nginxNotReady({"a.", "b."}).message(),
              "Set up nginx first (Settings, Servers, or `vnta nginx install`): a. b.");
}

TEST(TemplatePlanner, EasyModeIgnoresTheProChoices)
{
    const TemplateOptions ignored{
        .phpVersion = "5.6", .iniOverrides = {{"Bad", "x"}}, .databaseName = "x y", .server = Server::nginx};
    Machine machine{.installed = {"php@8.3", "composer"}};
    const QList<Change> changes = TemplatePlanner::plan(builtIn("laravel"), site(), ignored, machine.facts());
    EXPECT_EQ(changes[2], Change::createDatabase("shop_test"));
    EXPECT_EQ(changes[3].environment.phpVersion, "8.3");
}

TEST(TemplatePlanner, NginxAndNotes)
{
    Machine machine{.installed = {"php@8.3", "composer"}, .files = {"/Users/ann/Sites/shop/.htaccess"}};
    const TemplateOptions nginx{.mode = Mode::pro, .server = Server::nginx};
    const QList<Change> changes = TemplatePlanner::plan(builtIn("laravel"), site(), nginx, machine.facts());
    EXPECT_EQ(changes.first(), Change::brewInstall("nginx"));
    EXPECT_EQ(changes[4].title(), "Use the PHP 8.3 environment on nginx");
    EXPECT_EQ(
        changes.mid(changes.size() - 2),
        QList<Change>({Change::note("nginx does not read .htaccess; rewrite rules written for Apache are ignored."),
                       Change::note(".htaccess found in this folder; its rules will not apply on nginx.")}));

    machine.environment = SiteEnvironment{.phpVersion = "8.2", .server = Server::nginx};
    EXPECT_EQ(TemplatePlanner::plan(builtIn("laravel"), site(), {}, machine.facts()).last(),
              Change::note("This site is served by nginx now; the template switches it to Apache. Choose Pro and nginx "
                           "to keep nginx."));
}

TEST(TemplatePlanner, FormulaeCountByTheirShortNameAndOnce)
{
    SiteTemplate twice = builtIn("plain-php");
    twice.brewPackages = {"composer", "composer", "shivammathur/php/php@8.1"};
    Machine machine{.installed = {"php@8.1"}};
    const QList<Change> changes = TemplatePlanner::plan(twice, site(), {}, machine.facts());
    EXPECT_EQ(changes.mid(0, 3), QList<Change>({Change::brewInstall("php@8.3"), Change::brewInstall("composer"),
                                                Change::writeFile("index.php")}));
}

TEST(TemplatePlanner, KeepsStarterFilesThatExist)
{
    Machine machine{.installed = {"php@8.3"}, .files = {"/Users/ann/Sites/shop/index.php"}, .folderEmpty = false};
    EXPECT_EQ(TemplatePlanner::plan(builtIn("plain-php"), site(), {}, machine.facts()).first(),
              Change::skipExistingFile("index.php"));
}

} // namespace
