#include "VintoraCore/Logs/LogParser.h"

#include "Kit/Printing.h"
#include "VintoraCore/Logs/LogSources.h"
#include "VintoraCore/Records/PoolName.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <thread>

namespace {

using Kind = LogSource::Kind;

QDateTime local(int year, int month, int day, int hour, int minute, int second, int milliseconds = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, milliseconds), QTimeZone::systemTimeZone());
}

QDateTime utc(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

struct Case {
    const char* line;
    Kind kind;
    std::optional<QDateTime> date;
    LogLevel level;
};

} // namespace

TEST(LogParser, ReadsTheTimeAndSeverityOfEachProgramsFormat)
{
    const std::optional<QDateTime> none;
    const Case cases[] = {
        {"[Wed Oct 11 14:32:52.123456 2023] [php:error] [pid 81] [client 127.0.0.1:5011] PHP Warning: x",
         Kind::apacheError, local(2023, 10, 11, 14, 32, 52, 123), LogLevel::error},
        {"[Wed Oct 11 14:32:52 2023] [core:warn] x", Kind::apacheError, local(2023, 10, 11, 14, 32, 52),
         LogLevel::warning},
        {"[Wed Oct 11 14:32:52 2023] [ssl:trace5] x", Kind::apacheError, local(2023, 10, 11, 14, 32, 52),
         LogLevel::debug},
        {"[Wed Oct 11 14:32:52 2023] [weird] x", Kind::apacheError, local(2023, 10, 11, 14, 32, 52), LogLevel::info},
        {"[not a date] [crit] x", Kind::apacheError, none, LogLevel::critical},
        {"2024/01/05 10:00:00 [emerg] 51#0: x", Kind::nginxError, local(2024, 1, 5, 10, 0, 0), LogLevel::critical},
        {"2024/01/05 10:00:00 [emerg] 51#0: x", Kind::apacheError, none, LogLevel::info},
        {R"(::1 - - [10/Oct/2023:13:55:36 +0200] "GET / HTTP/1.1" 404 12 "-" "curl")", Kind::apacheAccess,
         utc(2023, 10, 10, 11, 55, 36), LogLevel::warning},
        {R"(::1 - - [10/Oct/2023:13:55:36 -0130] "GET / HTTP/1.1" 503 12)", Kind::apacheAccess,
         utc(2023, 10, 10, 15, 25, 36), LogLevel::error},
        {R"(::1 - - [10/Oct/2023:13:55:36 +0000] "GET / HTTP/1.1" 499 0)", Kind::apacheAccess,
         utc(2023, 10, 10, 13, 55, 36), LogLevel::warning},
        {R"(::1 - - [10/Oct/2023:13:55:36 +0000] "GET / HTTP/1.1" 302 0)", Kind::apacheAccess,
         utc(2023, 10, 10, 13, 55, 36), LogLevel::info},
        {"::1 - - [10/Oct/2023:13:55:36 +0000] GET / 404 0", Kind::apacheAccess, none, LogLevel::info},
        {"[05-Jan-2024 10:00:00] WARNING: [pool s-0123456789ab] x", Kind::fpm, local(2024, 1, 5, 10, 0, 0),
         LogLevel::warning},
        {"[05-Jan-2024 10:00:00] Warning: x", Kind::fpm, local(2024, 1, 5, 10, 0, 0), LogLevel::warning},
        {"[05-Jan-2024 10:00:00] ALERT: x", Kind::fpm, local(2024, 1, 5, 10, 0, 0), LogLevel::critical},
        {"[05-Jan-2024 10:00:00] CRITICAL: x", Kind::fpm, local(2024, 1, 5, 10, 0, 0), LogLevel::info},
        {"[05-Jan-2024 10:00:00 Europe/Berlin] PHP Fatal error:  x", Kind::php, utc(2024, 1, 5, 9, 0, 0),
         LogLevel::critical},
        {"[05-Jan-2024 10:00:00] PHP Notice:  x", Kind::php, utc(2024, 1, 5, 10, 0, 0), LogLevel::notice},
        {"[05-Jan-2024 10:00:00 UTC] PHP Parse error:  x", Kind::php, utc(2024, 1, 5, 10, 0, 0), LogLevel::critical},
        {"[05-Jan-2024 10:00:00 UTC] PHP Recoverable fatal error:  x", Kind::php, utc(2024, 1, 5, 10, 0, 0),
         LogLevel::critical},
        {"[05-Jan-2024 10:00:00 UTC] PHP Deprecated:  x", Kind::php, utc(2024, 1, 5, 10, 0, 0), LogLevel::notice},
        {"[05-Jan-2024 10:00:00 UTC] PHP Strict Standards:  x", Kind::php, utc(2024, 1, 5, 10, 0, 0), LogLevel::info},
        {"[05-Jul-2024 10:00:00 CEST] PHP Warning:  x", Kind::php, utc(2024, 7, 5, 8, 0, 0), LogLevel::warning},
        {"[05-Jul-2024 10:00:00 PDT] PHP Warning:  x", Kind::php, utc(2024, 7, 5, 17, 0, 0), LogLevel::warning},
        {"[05-Jan-2024 10:00:00 IST] PHP Warning:  x", Kind::php, utc(2024, 1, 5, 4, 30, 0), LogLevel::warning},
        {"[05-Jan-2024 10:00:00 Mars/Base] PHP Warning:  x", Kind::php, utc(2024, 1, 5, 10, 0, 0), LogLevel::warning},
        {"[05-Jan-2024 10:00:00 UTC] PHP Warning: x", Kind::php, none, LogLevel::info},
        {"[31-Feb-2024 10:00:00 UTC] PHP Warning:  x", Kind::php, none, LogLevel::warning},
        {"#0 /var/www/index.php(12): run()", Kind::php, none, LogLevel::info},
    };
    for (const auto& [line, kind, date, level] : cases) {
        SCOPED_TRACE(line);
        const LogLine parsed = LogParser::parse(QString::fromUtf8(line), kind);
        EXPECT_EQ(parsed.text, QString::fromUtf8(line));
        EXPECT_EQ(parsed.source, kind);
        EXPECT_EQ(parsed.level, level);
        ASSERT_EQ(parsed.time.has_value(), date.has_value());
        if (date)
            EXPECT_EQ(parsed.date()->toMSecsSinceEpoch(), date->toMSecsSinceEpoch());
    }
}

TEST(LogParser, ReadsAnAccessLineOfPlainAsciiAsTheExpressionDoes)
{
    // A line of plain ASCII is read without the expression; the same line with a non-ASCII word after a space, which
    // can neither make nor move a match, is read by it.
    const char* const lines[] = {
        R"(::1 - - [10/Oct/2023:13:55:36 +0200] "GET / HTTP/1.1" 404 12)",
        R"(::1 - - [10/Oct/2023:13:55:36 +0200] "GET / HTTP/1.1" 500)",
        R"([x] "-" 4040 [10/Oct/2023:13:55:36 +0000] "GET /" 503 1)",
        R"([] [10/Oct/2023:13:55:36 +0000] "GET /" 301 1)",
        R"([a[10/Oct/2023:13:55:36 +0000] "GET /" 404 1)",
        R"([10/Oct/2023:13:55:36 +0000] "GET /" 404_ 1)",
        R"([10/Oct/2023:13:55:36 +0000] "GET /" 40)",
        R"([10/Oct/2023:13:55:36 +0000] "GET /a"b" 404 1)",
        R"([10/Oct/2023:13:55:36 +0000] "GET /	404 1)",
        R"([10/Oct/2023:13:55:36 +0000]	"GET /" 404 1)",
        R"([10/Oct/2023:13:55:36 +0000] "" 404x [11/Oct/2023:01:00:00 +0000] "GET" 502 1)",
        R"(no brackets "GET /" 404 1)",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const LogLine plain = LogParser::parse(QString::fromLatin1(line), Kind::apacheAccess);
        const LogLine general =
            LogParser::parse(QString::fromLatin1(line) + QString::fromUtf8(" été"), Kind::apacheAccess);
        EXPECT_EQ(plain.time, general.time);
        EXPECT_EQ(plain.level, general.level);
    }
    EXPECT_EQ(LogParser::parse(QString::fromLatin1(lines[2]), Kind::apacheAccess).level, LogLevel::error)
        << "the first bracket that is followed by a request and a status counts";
}

TEST(LogParser, KeepsEachMomentRightAcrossTheZonesTransitions)
{
    // In an order that reuses one stretch's offset for the next line: winter, summer, either side of both changes
    // of 2024 (the hour skipped in March, the one repeated in October), and years apart.
    const char* const times[] = {"05-Jan-2024 10:00:00", "05-Jul-2024 10:00:00", "31-Mar-2024 01:59:59",
                                 "31-Mar-2024 03:00:00", "30-Mar-2024 23:00:00", "27-Oct-2024 01:59:59",
                                 "27-Oct-2024 03:00:00", "28-Oct-2024 12:00:00", "05-Jan-1969 10:00:00",
                                 "05-Jul-2037 10:00:00", "06-Jan-2024 10:00:00"};
    const QTimeZone berlin("Europe/Berlin");
    for (const char* time : times) {
        SCOPED_TRACE(time);
        const QString text = QString::fromLatin1(time);
        const LogLine line = LogParser::parse("[" + text + " Europe/Berlin] PHP Notice:  x", Kind::php);
        const QDateTime expected(QDate::fromString(text.left(11), "dd-MMM-yyyy"),
                                 QTime::fromString(text.mid(12), "HH:mm:ss"), berlin);
        ASSERT_TRUE(line.time.has_value());
        EXPECT_EQ(*line.time, expected.toMSecsSinceEpoch());
    }
}

TEST(LogParser, ReadsTheSameZoneFromManyThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong = 0;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&wrong] {
            for (int round = 0; round < 200; ++round) {
                const auto line =
                    LogParser::parse(QStringLiteral("[05-Jan-2024 10:00:00 Asia/Tokyo] PHP Notice:  x"), Kind::php);
                if (!line.date() || line.date()->toUTC().time() != QTime(1, 0))
                    ++wrong;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

TEST(LogSources, ListsAccessAndErrorLogsAndWithPHPTheMasterAndPoolLogs)
{
    const Domain site{.name = QStringLiteral("shop.test")};
    EXPECT_EQ(LogSources::sources(site, std::nullopt, "/logs/shop.test/", "/fpm"),
              (QList<LogSource>{{"shop.test:access", Kind::apacheAccess, "/logs/shop.test//access.log"},
                                {"shop.test:error", Kind::apacheError, "/logs/shop.test//error.log"}}));

    SiteEnvironment environment{.phpVersion = QStringLiteral("8.3")};
    environment.server = SiteEnvironment::Server::nginx;
    const auto sources = LogSources::sources(site, environment, "/logs", "/fpm");
    ASSERT_EQ(sources.size(), 4);
    EXPECT_EQ(sources[1], (LogSource{"shop.test:error", Kind::nginxError, "/logs/error.log"}));
    EXPECT_EQ(sources[2], (LogSource{"shop.test:fpm", Kind::fpm, "/fpm/8.3/fpm-master.log"}));
    EXPECT_EQ(sources[3].path, "/fpm/8.3/logs/" + poolName(site.name) + ".php-error.log");
}

TEST(LogSources, NamesLevelsAndKindsByTheirStoredValues)
{
    EXPECT_EQ(logLevelFromRaw(3), LogLevel::warning);
    EXPECT_EQ(logLevelFromRaw(6), std::nullopt);
    EXPECT_EQ(logLevelFromRaw(-1), std::nullopt);
    EXPECT_LT(LogLevel::warning, LogLevel::error);
    EXPECT_EQ(logKindNamed("fpm"), Kind::fpm);
    EXPECT_EQ(logKindNamed("Fpm"), std::nullopt);
    EXPECT_EQ(logKindName(Kind::nginxError), "nginxError");
}
