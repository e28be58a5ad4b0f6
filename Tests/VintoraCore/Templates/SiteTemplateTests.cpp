#include "VintoraCore/Templates/SiteTemplate.h"

#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Support/Error.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

const QList<PHPVersion> catalog = PHPCatalog::builtIn();

SiteTemplate valid()
{
    return *TemplateCatalog::find(TemplateCatalog::builtIn(), "laravel");
}

QByteArray fileOf(const QList<SiteTemplate>& templates)
{
    QJsonArray array;
    for (const SiteTemplate& each : templates)
        array.append(each.toJson());
    return QJsonDocument(array).toJson();
}

TEST(SiteTemplate, BuiltInTemplatesAreNineValidOnesInOrder)
{
    QStringList ids;
    for (const SiteTemplate& each : TemplateCatalog::builtIn()) {
        ids << each.id;
        EXPECT_THAT(each.validationErrors(catalog), IsEmpty()) << each.id.toStdString();
    }
    EXPECT_EQ(ids, QStringList({"plain-php", "static-html", "wordpress", "drupal", "drupal-cms", "laravel", "joomla",
                                "symfony", "codeigniter"}));
    EXPECT_EQ(TemplateCatalog::find(TemplateCatalog::builtIn(), "plain-php")->starterFiles.first().contents,
              "<?php\n// phpinfo() is only served to localhost.\n"
              "if (in_array($_SERVER['REMOTE_ADDR'] ?? '', ['127.0.0.1', '::1'], true)) {\n    phpinfo();\n} else {\n"
              "    echo 'Hello from Vintora.';\n}\n");
}

TEST(SiteTemplate, ValidationNamesEachBrokenRule)
{
    struct Case {
        const char* name;
        std::function<void(SiteTemplate&)> change;
        QStringList errors;
    };
    const QList<Case> cases{
        {"capital in id", [](SiteTemplate& t) { t.id = "Shop"; }, {"id 'Shop' is not a lowercase slug"}},
        {"id ending in a line feed", [](SiteTemplate& t) { t.id = "shop\n"; }, {"id 'shop\n' is not a lowercase slug"}},
        {"trailing slash",
         [](SiteTemplate& t) { t.docrootSubpath = "public/"; },
         {"docrootSubpath 'public/' is not a safe relative path"}},
        {"leading slash",
         [](SiteTemplate& t) { t.docrootSubpath = "/public"; },
         {"docrootSubpath '/public' is not a safe relative path"}},
        {"doubled slash",
         [](SiteTemplate& t) { t.docrootSubpath = "a//b"; },
         {"docrootSubpath 'a//b' is not a safe relative path"}},
        {"dot dot",
         [](SiteTemplate& t) { t.docrootSubpath = "../x"; },
         {"docrootSubpath '../x' is not a safe relative path"}},
        {"tilde",
         [](SiteTemplate& t) { t.docrootSubpath = "~/x"; },
         {"docrootSubpath '~/x' is not a safe relative path"}},
        {"empty starter path",
         [](SiteTemplate& t) { t.starterFiles = {{"", "x"}}; },
         {"starter file path '' is not a safe relative path"}},
        {"backslash in starter path",
         [](SiteTemplate& t) { t.starterFiles = {{"a\\b", "x"}}; },
         {"starter file path 'a\\b' is not a safe relative path"}},
        {"PHP not in catalog",
         [](SiteTemplate& t) { t.defaultPHP = "5.6"; },
         {"defaultPHP '5.6' is not in the PHP catalog"}},
        {"no PHP but a database",
         [](SiteTemplate& t) {
             t.defaultPHP = "";
             t.brewPackages.clear();
             t.scaffold = {};
         },
         {"defaultPHP is empty but the template needs PHP"}},
        {"two-piece formula",
         [](SiteTemplate& t) { t.brewPackages = {"owner/php"}; },
         {"brew package 'owner/php' is not a valid formula name"}},
        {"formula beginning with a hyphen",
         [](SiteTemplate& t) { t.brewPackages = {"-rf"}; },
         {"brew package '-rf' is not a valid formula name"}},
        {"capital in package",
         [](SiteTemplate& t) { t.scaffold = Scaffold::composer("Laravel/laravel"); },
         {"composer package 'Laravel/laravel' is not vendor/name"}},
        {"package without slash",
         [](SiteTemplate& t) { t.scaffold = Scaffold::composer("laravel"); },
         {"composer package 'laravel' is not vendor/name"}},
        {"ini key with a digit first and a value with ;",
         [](SiteTemplate& t) { t.iniOverrides = {{"1x", "a;b"}}; },
         {"ini key '1x' is not valid", "ini value for '1x' is not valid"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        SiteTemplate broken = valid();
        each.change(broken);
        EXPECT_EQ(broken.validationErrors(catalog), each.errors);
    }

    SiteTemplate fine = valid();
    fine.brewPackages = {"shivammathur/php/php@8.1", "php@8.3"};
    fine.scaffold = Scaffold::composer("my-vendor/some.project_name");
    fine.iniOverrides = {{"opcache.enable_cli", "1"}};
    EXPECT_THAT(fine.validationErrors(catalog), IsEmpty());
}

TEST(TemplateCatalog, AnyFlawInTheUserFileFallsBackToTheBuiltInList)
{
    SiteTemplate other = valid();
    other.id = "other";
    SiteTemplate badPHP = valid();
    badPHP.defaultPHP = "5.6";
    QJsonObject twoKinds = valid().toJson();
    twoKinds["scaffold"] = QJsonObject{{"none", QJsonObject{}}, {"joomla", QJsonObject{}}};
    QJsonObject noKind = valid().toJson();
    noKind["scaffold"] = QJsonObject{};
    QJsonObject missingKey = valid().toJson();
    missingKey.remove("needsDatabase");

    for (const auto& [name, contents] : QList<std::pair<const char*, QByteArray>>{
             {"empty list", "[]"},
             {"not JSON", "[{"},
             {"twice the same id", fileOf({valid(), valid()})},
             {"PHP not in the catalog", fileOf({badPHP})},
             {"scaffold of two kinds", QJsonDocument(QJsonArray{twoKinds}).toJson()},
             {"scaffold of no kind", QJsonDocument(QJsonArray{noKind}).toJson()},
             {"missing key", QJsonDocument(QJsonArray{missingKey}).toJson()},
         }) {
        SCOPED_TRACE(name);
        TemporaryFolder folder;
        EXPECT_EQ(TemplateCatalog::load(folder.write("templates.json", contents), catalog), TemplateCatalog::builtIn());
    }

    TemporaryFolder folder;
    EXPECT_EQ(TemplateCatalog::load(folder.write("templates.json", fileOf({other, valid()})), catalog),
              QList<SiteTemplate>({other, valid()}));
    EXPECT_EQ(TemplateCatalog::load(folder.file("missing.json"), catalog), TemplateCatalog::builtIn());
}

TEST(TemplateCatalog, APackageNameThatAlmostMatchesDoesNotHangTheLoad)
{
    SiteTemplate hostile = valid();
    hostile.scaffold = Scaffold::composer("codeigniter4/recommendedprojectstarteraaaaaaaaaaaaaaaaaaaaaaaaaa:^4");
    TemporaryFolder folder;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(TemplateCatalog::load(folder.write("templates.json", fileOf({hostile})), catalog),
              TemplateCatalog::builtIn());
    EXPECT_LT(timer.elapsed(), 1000);
}

TEST(Scaffold, DecodesOneKindAndRoundTrips)
{
    for (const Scaffold& scaffold :
         {Scaffold{}, Scaffold::composer("drupal/cms"), Scaffold{Scaffold::Kind::joomla, {}}})
        EXPECT_EQ(Scaffold::fromJson(scaffold.toJson()), scaffold);
    try {
        Scaffold::fromJson(QJsonObject{});
        FAIL() << "decoded a scaffold of no kind";
    } catch (const Error& failure) {
        EXPECT_EQ(failure.message(), "Invalid number of keys found, expected one.");
    }
    EXPECT_THROW(Scaffold::fromJson(QJsonObject{{"composerCreateProject", QJsonObject{}}}), Error);
}

} // namespace
