#include "VintoraCore/Templates/FrameworkSettings.h"

#include "Kit/FakeRunner.h"
#include "Kit/Matchers.h"
#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"

#include <QFile>
#include <QFileInfo>

#include <gmock/gmock.h>

#include <sys/stat.h>

using namespace FrameworkSettings;
using testing::ElementsAre;

namespace {

QString real(const TemporaryFolder& folder)
{
    return QFileInfo(folder.path()).canonicalFilePath();
}

TEST(FrameworkSettings, EnvValuesReplaceTheFirstMatchingLineAndAppendTheRest)
{
    struct Case {
        const char* name;
        QByteArray before;
        Pairs pairs;
        QByteArray after;
    };
    const QList<Case> cases{
        {"commented and active keys",
         "APP=x\n# DB_SOCKET=/var/run\nDB_DATABASE=old\nDB_DATABASE=second\n",
         {{"DB_SOCKET", "/tmp/mysql.sock"}, {"DB_DATABASE", "shop"}, {"DB_PASSWORD", ""}},
         "APP=x\nDB_SOCKET=/tmp/mysql.sock\nDB_DATABASE=shop\nDB_DATABASE=second\nDB_PASSWORD=\n"},
        {"values that need quotes",
         "",
         {{"A", "two words"},
          {"B", "a#b"},
          {"C", "say \"hi\""},
          {"D", "$HOME"},
          {"E", "back\\slash"},
          {"F", "smtp://127.0.0.1:1025"}},
         "A=\"two words\"\nB=\"a#b\"\nC=\"say \\\"hi\\\"\"\nD=\"\\$HOME\"\nE=\"back\\\\slash\"\nF=smtp://127.0.0.1:1025\n"},
        {"what counts as the key", "  #  KEY=1\n##KEY=2\nKEY =3\n", {{"KEY", "new"}}, "KEY=new\n##KEY=2\nKEY =3\n"},
        {"no final line break", "A=1", {{"B", "2"}}, "A=1\nB=2\n"},
        {"a blank last line stays", "A=1\n\n", {{"B", "2"}}, "A=1\n\nB=2\n"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        TemporaryFolder folder;
        if (!each.before.isEmpty())
            folder.write(".env", each.before);
        setEnvValues(real(folder), ".env", each.pairs);
        EXPECT_EQ(folder.read(".env"), each.after);
    }

    TemporaryFolder folder;
    setEnvValues(real(folder), ".env.local", {{"A", "1"}});
    struct stat status{};
    ASSERT_EQ(::stat(QFile::encodeName(folder.file(".env.local")).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(FrameworkSettings, AnEnvFileThatIsALinkIsNeverWrittenThrough)
{
    TemporaryFolder folder;
    const QString target = folder.write("elsewhere", "SECRET=1\n");
    QFile::link(target, folder.file(".env"));
    try {
        setEnvValues(real(folder), ".env", {{"A", "1"}});
        FAIL() << "wrote through a link";
    } catch (const StepError& failure) {
        EXPECT_EQ(failure.message(), "Could not open .env: Too many levels of symbolic links");
    }
    EXPECT_EQ(folder.read("elsewhere"), "SECRET=1\n");
}

TEST(FrameworkSettings, KnowsTheFrameworkOnlyByTheExactPackage)
{
    EXPECT_EQ(framework(Scaffold::composer("laravel/laravel")), Framework::laravel);
    EXPECT_EQ(framework(Scaffold::composer("Laravel/laravel")), Framework::other);
    EXPECT_EQ(framework(Scaffold::composer("drupal/cms")), Framework::drupal);
    EXPECT_EQ(framework({Scaffold::Kind::joomla, {}}), Framework::joomla);
}

TEST(FrameworkSettings, WritesDrupalSettingsBesideTheDefaultsAndUndoesThem)
{
    TemporaryFolder folder;
    const QString root = real(folder);
    folder.write("web/sites/default/default.settings.php", "<?php\n// defaults");
    TemplateReport report;
    QList<Undo> ledger;
    FakeRunner runner;
    writeDatabaseConfig(Framework::drupal, "shop", "o'hara", root, "web", report, ledger, runner);

    EXPECT_EQ(folder.read("web/sites/default/settings.php"),
              "<?php\n// defaults\n\n$databases['default']['default'] = [\n  'driver' => 'mysql',\n"
              "  'database' => 'shop',\n  'username' => 'o\\'hara',\n  'password' => '',\n  'host' => 'localhost',\n"
              "  'unix_socket' => '/tmp/mysql.sock',\n  'prefix' => '',\n];\n");
    EXPECT_THAT(report.created, ElementsAre("file web/sites/default/settings.php"));
    ASSERT_EQ(ledger.size(), 1);
    ledger.first().run();
    EXPECT_FALSE(QFileInfo::exists(folder.file("web/sites/default/settings.php")));
    EXPECT_TRUE(QFileInfo::exists(folder.file("web/sites/default/default.settings.php")));

    TemplateReport again;
    folder.write("web/sites/default/settings.php", "mine");
    writeDatabaseConfig(Framework::drupal, "shop", "alice", root, "web", again, ledger, runner);
    EXPECT_THAT(again.skipped, ElementsAre("file web/sites/default/settings.php (already there)"));
    EXPECT_EQ(folder.read("web/sites/default/settings.php"), "mine");
}

TEST(FrameworkSettings, EncodesTheSymfonyUserAndQuotesTheWordPressOne)
{
    TemporaryFolder folder;
    const QString root = real(folder);
    TemplateReport report;
    QList<Undo> ledger;
    FakeRunner runner;
    writeDatabaseConfig(Framework::symfony, "shop", "ann lee@x", root, "public", report, ledger, runner);
    EXPECT_EQ(folder.read(".env.local"),
              "DATABASE_URL=\"mysql://ann%20lee%40x@localhost/shop?unix_socket=/tmp/mysql.sock\"\n");

    writeDatabaseConfig(Framework::wordPress, "shop", "o'hara", root, "", report, ledger, runner);
    EXPECT_THAT(
        runner.commands(),
        ElementsAre("wp config create --dbname='shop' --dbuser='o'\\''hara' --dbhost='localhost:/tmp/mysql.sock' "
                    "--skip-check --path='"
                    + root + "'"));
}

} // namespace
