#include "Kit/FakeClock.h"
#include "Kit/FakeRunner.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Databases/DatabaseSniffer.h"
#include "VintoraCore/Databases/LocalAccounts.h"
#include "VintoraCore/Databases/MariaDBAccounts.h"
#include "VintoraCore/Databases/MySQLClient.h"
#include "VintoraCore/Support/Error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

struct ClientFixture {
    TemporaryFolder home;
    FakeRunner runner;
    FakeClock clock;
    std::optional<QDateTime> bootTime;
    ExternalDatabase drives{{.runDirectory = home.file(QStringLiteral("run")),
                             .home = home.path(),
                             .runner = &runner,
                             .clock = &clock,
                             .toolFolders = {home.file(QStringLiteral("bin"))},
                             .launchdDomain = QStringLiteral("gui/501")}};
    MySQLClient client{{.runner = &runner,
                        .drives = &drives,
                        .localSocket = home.file(QStringLiteral("run/local.sock")),
                        .bootTime = [this] { return bootTime; }}};
};

} // namespace

TEST(MySQLClient, ChecksIdentifiersBeforeAnyCommand)
{
    for (const QString& name :
         {QStringLiteral("shop"), QStringLiteral("Café_1$"), QStringLiteral("магазин"), QString(64, u'a')})
        EXPECT_TRUE(MySQLClient::isValidIdentifier(name)) << name.toStdString();
    for (const QString& name : {QString(), QString(65, u'a'), QStringLiteral("a-b"), QStringLiteral("a b"),
                                QStringLiteral("a.b"), QStringLiteral("a'b"), QStringLiteral("a`b")})
        EXPECT_FALSE(MySQLClient::isValidIdentifier(name)) << name.toStdString();

    ClientFixture fixture;
    EXPECT_THROW(fixture.client.dropDatabase(QStringLiteral("x`; DROP DATABASE mysql; --")), Error);
    EXPECT_TRUE(fixture.runner.commands().isEmpty());
}

TEST(MySQLClient, ReadsTheLastLineAsTheAnswerAndRefusesAnythingElse)
{
    EXPECT_EQ(MySQLClient::parseScalar(QStringLiteral("  3\n")), 3);
    EXPECT_EQ(MySQLClient::parseScalar(QStringLiteral("+7")), 7);
    EXPECT_EQ(MySQLClient::parseScalar(QStringLiteral("Welcome back!\n\n2\n")), 2) << "a login profile printed";
    for (const char* output : {"", "NULL", "Welcome back!\n"})
        EXPECT_THROW(MySQLClient::parseScalar(QString::fromUtf8(output)), Error) << output;

    ClientFixture fixture;
    fixture.runner.on(QStringLiteral("schema_name"), QStringLiteral("Last login: Mon\n"));
    try {
        fixture.client.databaseExists(QStringLiteral("shop"));
        FAIL() << "a profile's line must not read as no database";
    } catch (const Error& failure) {
        EXPECT_EQ(failure.message(), u"Command failed: Unexpected answer from the database server: Last login: Mon");
    }
}

TEST(MySQLClient, ImportsDecompressWhateverTheCaseOfTheExtension)
{
    ClientFixture fixture;
    fixture.client.importDump(QStringLiteral("shop"), QStringLiteral("/tmp/it's.SQL.GZ"));
    fixture.client.importDump(QStringLiteral("shop"), QStringLiteral("/tmp/plain.sql"));

    const QStringList loads = fixture.runner.commandsWith(QStringLiteral("pipefail"));
    ASSERT_EQ(loads.size(), 2);
    EXPECT_EQ(loads[0],
              u"set -o pipefail; gzip -dc '/tmp/it'\\''s.SQL.GZ' | mysql --binary-mode --local-infile=0 'shop'");
    EXPECT_THAT(loads[1].toStdString(), HasSubstr("cat '/tmp/plain.sql' | mysql"));
}

TEST(MySQLClient, RetriesACompressedTableLoadThroughTheRowFormatFilterOnly)
{
    ClientFixture fixture;
    fixture.runner.on(QStringLiteral("--help"), QStringLiteral("  --sandbox   Disallow commands"));
    int attempts = 0;
    fixture.runner.on(QStringLiteral("pipefail"), [&](const QString&) -> QString {
        if (++attempts == 1)
            throw Error(QStringLiteral("Command failed: ERROR 1005 (HY000): Can't create table (errno: 140)"));
        return {};
    });
    fixture.client.importDump(QStringLiteral("shop"), QStringLiteral("/tmp/a.sql"));
    EXPECT_EQ(attempts, 2);
    EXPECT_THAT(fixture.runner.commandsWith(QStringLiteral("pipefail")).last().toStdString(),
                HasSubstr("| sed -E '/^\\) ENGINE/ s/ ROW_FORMAT=COMPRESSED( KEY_BLOCK_SIZE=[0-9]+)?//' | mysql "
                          "--sandbox --local-infile=0 'shop'"));

    ClientFixture other;
    other.runner.failOn(QStringLiteral("pipefail"), QStringLiteral("ERROR 1064"));
    EXPECT_THROW(other.client.importDump(QStringLiteral("shop"), QStringLiteral("/tmp/a.sql")), Error);
    EXPECT_EQ(other.runner.commandsWith(QStringLiteral("pipefail")).size(), 1) << "another failure runs once";
}

TEST(MySQLClient, AFailedLoadSaysTheServersErrorWithoutTheStatementTheClientEchoes)
{
    ClientFixture fixture;
    const QString statement = QStringLiteral("INSERT INTO `wp_posts` VALUES (1,'") + QString(1 << 20, u'x')
                              + QStringLiteral("'),\n(2,'\n--\n')");
    fixture.runner.failOn(QStringLiteral("pipefail"),
                          QStringLiteral("--------------\n") + statement
                              + QStringLiteral("\n--------------\n\nERROR 1406 (22001) at line 37: Data too long for "
                                               "column 'post_content' at row 1"));
    try {
        fixture.client.importDump(QStringLiteral("shop"), QStringLiteral("/tmp/a.sql"));
        ADD_FAILURE() << "the load did not fail";
    } catch (const Error& failure) {
        EXPECT_EQ(failure.message(),
                  u"Command failed: ERROR 1406 (22001) at line 37: Data too long for column 'post_content' at row 1");
    }
}

TEST(MySQLClient, UsesTheRoutersLocalSocketUnlessItIsLeftFromBeforeTheBoot)
{
    ClientFixture fixture;
    EXPECT_EQ(fixture.client.dumpCommand(QStringLiteral("shop")),
              u"mysqldump --single-transaction --routines --triggers --events --comments 'shop'");

    fixture.home.write(QStringLiteral("run/local.sock"), "");
    fixture.bootTime = QDateTime::currentDateTime().addSecs(-60);
    EXPECT_EQ(fixture.client.clientCommand(),
              QStringLiteral("mysql -S '") + fixture.home.file("run/local.sock") + u'\'');

    fixture.bootTime = QDateTime::currentDateTime().addSecs(60);
    EXPECT_EQ(fixture.client.clientCommand(), u"mysql");
}

TEST(LocalAccounts, CountsOnlyPeople)
{
    EXPECT_THAT(LocalAccounts::people({{QStringLiteral("daemon"), 500, QStringLiteral("/Users/daemon")},
                                       {QStringLiteral("zoe"), 501, QStringLiteral("/Users/zoe")},
                                       {QStringLiteral("svc"), 502, QStringLiteral("/var/svc")},
                                       {QStringLiteral("Guest"), 600, QStringLiteral("/Users/Guest")},
                                       {QStringLiteral("ann"), 503, QStringLiteral("/Users/ann")}}),
                ElementsAre("ann", "zoe"));
}

TEST(MariaDBAccounts, RefusesAccountsThatCouldReachAnothersDatabases)
{
    const auto plan = MariaDBAccounts::plan(
        {QStringLiteral("a.b"), QStringLiteral("a_b"), QStringLiteral("bob"), QStringLiteral("cat"),
         QStringLiteral("dan"), QStringLiteral("owner"), QStringLiteral("root"), QString(65, u'x')},
        QStringLiteral("owner"), {QStringLiteral("dan")},
        {QStringLiteral("bob__wp"), QStringLiteral("bob__blog"), QStringLiteral("dan__x")});

    EXPECT_THAT(plan.create, ElementsAre("cat"));
    EXPECT_THAT(plan.skipped,
                ElementsAre("No database account for a.b: its database prefix a_b__ overlaps the one for a_b, so one "
                            "account could reach the other's databases.",
                            "No database account for a_b: its database prefix a_b__ overlaps the one for a.b, so one "
                            "account could reach the other's databases.",
                            "No database account for bob: databases starting with bob__ already exist (bob__blog, "
                            "bob__wp), and the account would get full access to them.",
                            "No database account for root: the name cannot be used by the database server.",
                            QStringLiteral("No database account for ") + QString(65, u'x')
                                + QStringLiteral(": the name cannot be used by the database server.")));
    EXPECT_EQ(MariaDBAccounts::prefix(QStringLiteral("Ürsula")), u"_rsula__");
}

TEST(MariaDBAccounts, TakesBackAnAccountWhoseGrantFailedAndStops)
{
    FakeRunner runner;
    runner.on(QStringLiteral("SELECT User"), QStringLiteral("owner\n"));
    runner.failOn(QStringLiteral("GRANT ALL PRIVILEGES ON `b\\_\\_%`"), QStringLiteral("ERROR 1044"));
    const auto report =
        MariaDBAccounts::sync(QStringLiteral("owner"), QStringLiteral("owner"),
                              {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("owner")},
                              QStringLiteral("mysql"), runner);

    EXPECT_THAT(report.created, ElementsAre("a"));
    EXPECT_EQ(report.error, u"Command failed: ERROR 1044");
    EXPECT_EQ(runner.commandsWith(QStringLiteral("DROP USER '\\''b'\\''")).size(), 1);
    EXPECT_TRUE(runner.commandsWith(QStringLiteral("'c'")).isEmpty());
    EXPECT_EQ(runner.commandsWith(QStringLiteral("CREATE USER"))[0],
              u"mysql -e 'CREATE USER IF NOT EXISTS '\\''a'\\''@'\\''localhost'\\'' IDENTIFIED VIA unix_socket'");

    FakeRunner untouched;
    EXPECT_EQ(MariaDBAccounts::sync(QStringLiteral("a"), QStringLiteral("owner"), {QStringLiteral("a")},
                                    QStringLiteral("mysql"), untouched),
              MariaDBAccounts::Report());
    EXPECT_TRUE(untouched.commands().isEmpty());
}

TEST(DatabaseSniffer, FindsTheLiveNameAndNotACommentedOne)
{
    TemporaryFolder site;
    const Domain shop{.name = QStringLiteral("shop.test"), .path = site.path()};
    DatabaseSniffer sniffer({.records = [] { return QMap<QString, OffloadRecord>(); },
                             .mysqlDataPath = [&] { return site.file(QStringLiteral("data")); },
                             .home = site.path()});

    site.write(
        QStringLiteral("wp-config.php"),
        "<?php\n/* define('DB_NAME', 'old');\n*/\n// define('DB_NAME', 'older');\n"
        "define('AUTH_KEY', 'a//b/*c#d');\ndefine( 'DB_NAME', 'live' );\ndefine('DB_HOST', 'localhost:3306');\n");
    EXPECT_EQ(sniffer.getDatabaseName(shop), u"live");
    EXPECT_EQ(sniffer.detectDatabaseHost(shop), u"localhost:3306");

    site.write(QStringLiteral("wp-config.php"), "<?php\n");
    site.write(QStringLiteral("configuration.php"),
               "<?php\nclass C {\n// public $db = 'old';\npublic $db = 'joomla';\n");
    EXPECT_EQ(sniffer.getDatabaseName(shop), u"joomla");

    QFile::remove(site.file(QStringLiteral("configuration.php")));
    site.write(QStringLiteral("sites/default/settings.php"), "<?php\n/* 'database' => 'commented', */\n");
    site.write(QStringLiteral("sites/default/settings.local.php"), "<?php\n$d['database'] = 'drupal';\n");
    EXPECT_EQ(sniffer.getDatabaseName(shop), u"drupal");
}

TEST(DatabaseSniffer, NeverMeasuresOutsideTheDataFolder)
{
    TemporaryFolder site;
    const Domain shop{.name = QStringLiteral("shop.test"), .path = site.file(QStringLiteral("docroot"))};
    DatabaseSniffer sniffer({.records = [] { return QMap<QString, OffloadRecord>(); },
                             .mysqlDataPath = [&] { return site.file(QStringLiteral("data")); },
                             .home = site.path()});
    site.write(QStringLiteral("data/x"), QByteArray(5000, 'x'));
    for (const char* name : {"''", "..", "../data", "."}) {
        site.write(QStringLiteral("docroot/.env"), QByteArray("DB_DATABASE=") + name + '\n');
        EXPECT_EQ(sniffer.getDatabaseSize(shop), u"DB Not Found") << name;
        EXPECT_EQ(sniffer.getDatabaseBytes(shop), 0) << name;
    }
    site.write(QStringLiteral("docroot/.env"), "# DB_DATABASE=old\nDB_DATABASE=\"shop\" # live\n");
    EXPECT_EQ(sniffer.getDatabaseName(shop), u"shop");
}

TEST(DatabaseSniffer, MeasuresTheFolderThatTheServerNamesForTheDatabase)
{
    TemporaryFolder site;
    const Domain shop{.name = QStringLiteral("shop.test"), .path = site.file(QStringLiteral("docroot"))};
    DatabaseSniffer sniffer({.records = [] { return QMap<QString, OffloadRecord>(); },
                             .mysqlDataPath = [&] { return site.file(QStringLiteral("data")); },
                             .home = site.path()});
    site.write(QStringLiteral("data/shop@0024live/t.ibd"), QByteArray(5000, 'x'));
    site.write(QStringLiteral("docroot/.env"), "DB_DATABASE=shop$live\n");
    EXPECT_EQ(sniffer.getDatabaseBytes(shop), 5000);
    EXPECT_NE(sniffer.getDatabaseSize(shop), u"DB Not Found");
    EXPECT_EQ(DatabaseSniffer::dataFolderName(QStringLiteral("Shop_2")), u"Shop_2");
}
