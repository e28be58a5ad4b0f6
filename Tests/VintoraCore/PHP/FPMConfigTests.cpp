#include "VintoraCore/PHP/FPMConfig.h"

#include "Kit/Printing.h"
#include "VintoraCore/Records/PoolName.h"

#include <gmock/gmock.h>

namespace {

FPMConfig::Pool shop(QMap<QString, QString> overrides = {})
{
    return {.site = "shop.test",
            .iniOverrides = std::move(overrides),
            .socket = "/Users/ana/.config/vintora/run/fpm-s-54ec2ffbae26.sock",
            .errorLog = "/Users/ana/.config/vintora/fpm/8.3/logs/s-54ec2ffbae26.php-error.log"};
}

// The override lines of the pool file, after its ten fixed lines.
QStringList overrideLines(const FPMConfig::Pool& pool)
{
    return FPMConfig::poolConfig(pool).split(u'\n', Qt::SkipEmptyParts).mid(10);
}

} // namespace

TEST(FPMConfig, PoolFile)
{
    FPMConfig::Pool pool = shop({{"memory_limit", "512M"}, {"display_errors", "On"}});
    pool.mysqlSocket = "/Users/ana/.config/vintora/run/1a2b3c4d.sock";
    pool.sendmailPath = "/Users/ana/.config/vintora/bin/mailpit-sendmail.sh shop.test";
    EXPECT_EQ(FPMConfig::poolConfig(pool), R"([s-54ec2ffbae26]
; shop.test
listen = /Users/ana/.config/vintora/run/fpm-s-54ec2ffbae26.sock
listen.mode = 0666
pm = ondemand
pm.max_children = 8
pm.process_idle_timeout = 60s
catch_workers_output = yes
php_admin_value[error_log] = /Users/ana/.config/vintora/fpm/8.3/logs/s-54ec2ffbae26.php-error.log
php_admin_flag[log_errors] = on
php_admin_value[display_errors] = "On"
php_admin_value[memory_limit] = "512M"
php_admin_value[mysqli.default_socket] = "/Users/ana/.config/vintora/run/1a2b3c4d.sock"
php_admin_value[pdo_mysql.default_socket] = "/Users/ana/.config/vintora/run/1a2b3c4d.sock"
php_admin_value[sendmail_path] = "/Users/ana/.config/vintora/bin/mailpit-sendmail.sh shop.test"
)");

    EXPECT_EQ(FPMConfig::poolConfig(shop()).count(u'\n'), 10) << "nothing but the fixed lines";
}

TEST(FPMConfig, OverridesThatCouldLeaveTheirLineAreLeftOut)
{
    struct Case {
        const char* name;
        QString key;
        QString value;
        QStringList lines;
    };
    for (const auto& [name, key, value, lines] : {
             Case{"a number is quoted too",
                  "upload_max_filesize",
                  "64M",
                  {R"(php_admin_value[upload_max_filesize] = "64M")"}},
             Case{"its own quotes are not doubled",
                  "date.timezone",
                  R"("UTC")",
                  {R"(php_admin_value[date.timezone] = "UTC")"}},
             Case{"two quotes are an empty value", "x.y", R"("")", {R"(php_admin_value[x.y] = "")"}},
             Case{"an empty value", "x.y", "", {R"(php_admin_value[x.y] = "")"}},
             Case{"a lone quote", "x.y", R"(")", {}},
             Case{"an inner quote", "x.y", R"(a"b)", {}},
             Case{"a variable", "include_path", "${HOME}/lib", {}},
             Case{"a dollar alone", "x.y", "$5", {R"(php_admin_value[x.y] = "$5")"}},
             Case{"a hyphen in the key", "x-y", "1", {}},
             Case{"a blank in the key", "x y", "1", {}},
             Case{"a bracket in the key", "x]y", "1", {}},
             Case{"an empty key", "", "1", {}},
             Case{"a letter beyond ASCII", QString::fromUtf8("d\u00e9j\u00e0"), "1", {}},
             Case{"a line feed", "x.y", "1\nphp_admin_value[open_basedir] = /", {}},
             Case{"a carriage return", "x.y", "1\r2", {}},
             Case{"a vertical tab", "x.y", "1\v2", {}},
             Case{"a line separator", "x.y", QString::fromUtf8("1\u20282"), {}},
             Case{"NUL", "x.y", QStringLiteral("1") + QChar(0) + QStringLiteral("2"), {}},
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(overrideLines(shop({{key, value}})), lines);
    }
}

TEST(FPMConfig, AnErrorLevelIsWrittenBareSoThatPHPEvaluatesItsConstants)
{
    for (const auto& [value, line] : {
             std::pair{"E_ALL", "php_admin_value[error_reporting] = E_ALL"},
             std::pair{"E_ALL & ~E_NOTICE", "php_admin_value[error_reporting] = E_ALL & ~E_NOTICE"},
             std::pair{R"x("E_ALL & ~(E_DEPRECATED | E_STRICT)")x",
                       "php_admin_value[error_reporting] = E_ALL & ~(E_DEPRECATED | E_STRICT)"},
             std::pair{"32767", "php_admin_value[error_reporting] = 32767"},
             std::pair{"E_ALL5", R"(php_admin_value[error_reporting] = "E_ALL5")"},
             std::pair{"E_ALL; x", R"(php_admin_value[error_reporting] = "E_ALL; x")"},
             std::pair{"  ", R"(php_admin_value[error_reporting] = "  ")"},
         }) {
        SCOPED_TRACE(value);
        EXPECT_EQ(overrideLines(shop({{"error_reporting", value}})), QStringList{line});
    }
    EXPECT_EQ(overrideLines(shop({{"log_level", "E_ALL"}})), QStringList{R"(php_admin_value[log_level] = "E_ALL")"});
}

TEST(FPMConfig, TheDriveSocketWinsOverTheUsersAndSortsAmongTheOthers)
{
    FPMConfig::Pool pool = shop({{"mysqli.default_socket", "/tmp/mine.sock"}, {"zend.assertions", "1"}, {"a.b", "1"}});
    pool.mysqlSocket = "/drive.sock";
    EXPECT_EQ(overrideLines(pool),
              QStringList({R"(php_admin_value[a.b] = "1")", R"(php_admin_value[mysqli.default_socket] = "/drive.sock")",
                           R"(php_admin_value[pdo_mysql.default_socket] = "/drive.sock")",
                           R"(php_admin_value[zend.assertions] = "1")"}));
}

TEST(FPMConfig, NamesThatHoldLineBreaksStayOnTheirCommentLine)
{
    FPMConfig::Pool pool = shop();
    pool.site = QString::fromUtf8("shop.test\nlisten = /tmp/x\u2029y");
    pool.sendmailPath = "/bin/mail\n-f root";
    const QStringList lines = FPMConfig::poolConfig(pool).split(u'\n');
    EXPECT_EQ(lines.at(1), "; shop.test listen = /tmp/x y");
    EXPECT_EQ(lines.size(), 11) << "ten lines and no sendmail line";

    EXPECT_EQ(FPMConfig::masterConfig({.version = "8.3\n[www]"}).split(u'\n').first(),
              "; Vintora: PHP 8.3 [www] master");
}

TEST(FPMConfig, CaseDoesNotMakeAnotherSite)
{
    EXPECT_EQ(FPMConfig::socketPath("Example.TEST", "/run"), FPMConfig::socketPath("example.test", "/run"));
    EXPECT_EQ(FPMConfig::socketPath("shop.test", "/run"), "/run/fpm-" + poolName("shop.test") + ".sock");
}

TEST(FPMConfig, MasterFileAndPHPIni)
{
    EXPECT_EQ(FPMConfig::masterConfig({.version = "8.3",
                                       .poolsDir = "/u/fpm/8.3/pools",
                                       .pidFile = "/u/run/fpm-8.3.pid",
                                       .errorLog = "/u/fpm/8.3/fpm-master.log"}),
              R"(; Vintora: PHP 8.3 master
[global]
pid = /u/run/fpm-8.3.pid
error_log = /u/fpm/8.3/fpm-master.log
daemonize = no
include=/u/fpm/8.3/pools/*.conf
)");
    EXPECT_EQ(FPMConfig::defaultPHPIni().toUtf8().size(), 140);
    EXPECT_TRUE(FPMConfig::defaultPHPIni().endsWith("date.timezone=UTC\n"));
}

TEST(FPMConfig, AgentPropertyList)
{
    EXPECT_EQ(FPMConfig::launchAgentPlist({.version = "8.3",
                                           .fpmBinary = "/opt/homebrew/opt/php@8.3/sbin/php-fpm",
                                           .masterConf = "/Users/a&b/fpm/8.3/php-fpm.conf",
                                           .phpIniDir = "/Users/a<b>/fpm/8.3",
                                           .logPath = R"(/Users/"a'/fpm/8.3/fpm.log)"}),
              R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>Label</key>
    <string>org.vintora.fpm.8.3</string>
    <key>ProgramArguments</key>
    <array>
        <string>/opt/homebrew/opt/php@8.3/sbin/php-fpm</string>
        <string>--nodaemonize</string>
        <string>--fpm-config</string>
        <string>/Users/a&amp;b/fpm/8.3/php-fpm.conf</string>
        <string>-c</string>
        <string>/Users/a&lt;b&gt;/fpm/8.3</string>
    </array>
    <key>RunAtLoad</key>
    <true/>
    <key>KeepAlive</key>
    <true/>
    <key>ProcessType</key>
    <string>Adaptive</string>
    <key>StandardOutPath</key>
    <string>/Users/"a'/fpm/8.3/fpm.log</string>
    <key>StandardErrorPath</key>
    <string>/Users/"a'/fpm/8.3/fpm.log</string>
</dict>
</plist>
)");
}
