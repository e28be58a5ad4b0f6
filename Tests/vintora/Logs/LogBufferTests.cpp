#include "vintora/Logs/LogBuffer.h"

#include <gmock/gmock.h>

namespace {

using Kind = LogSource::Kind;

LogLine line(const QString& text, LogLevel level = LogLevel::info, Kind kind = Kind::apacheError)
{
    return {.source = kind, .level = level, .text = text};
}

QList<LogLine> numbered(int from, int count)
{
    QList<LogLine> lines;
    for (int i = from; i < from + count; ++i)
        lines.append(line(QString::number(i)));
    return lines;
}

QStringList texts(const QList<LogBuffer::Entry>& entries)
{
    QStringList shown;
    for (const auto& entry : entries)
        shown.append(entry.line.text);
    return shown;
}

} // namespace

TEST(LogBuffer, KeepsTheNewestLinesWithTheirIds)
{
    LogBuffer buffer;
    buffer.receive(numbered(0, 4990));
    buffer.receive(numbered(4990, 40));
    ASSERT_EQ(buffer.entries().size(), LogBuffer::limit);
    EXPECT_EQ(buffer.entries().first().id, 30);
    EXPECT_EQ(buffer.entries().first().line.text, "30");
    EXPECT_EQ(buffer.entries().last().id, 5029);
    EXPECT_EQ(buffer.nextID(), 5030);
}

TEST(LogBuffer, HoldsLinesWhilePausedAndShowsThemOnResume)
{
    LogBuffer buffer;
    buffer.receive(numbered(0, 2));
    buffer.togglePause();
    buffer.receive(numbered(2, 5000));
    buffer.receive(numbered(5002, 10));
    EXPECT_EQ(buffer.entries().size(), 2);
    ASSERT_EQ(buffer.held().size(), LogBuffer::limit);
    EXPECT_EQ(buffer.held().first().text, "12");

    buffer.togglePause();
    EXPECT_TRUE(buffer.held().isEmpty());
    ASSERT_EQ(buffer.entries().size(), LogBuffer::limit);
    EXPECT_EQ(buffer.entries().first().line.text, "12");
    EXPECT_EQ(buffer.entries().last().line.text, "5011");

    buffer.togglePause();
    buffer.receive(numbered(0, 3));
    buffer.clear();
    buffer.togglePause();
    EXPECT_TRUE(buffer.entries().isEmpty()) << "clearing while paused drops the held lines too";
}

TEST(LogBuffer, ShowsTheLinesThatPassEveryFilter)
{
    LogBuffer buffer;
    buffer.receive({line("GET / 200", LogLevel::info, Kind::apacheAccess), line("PHP Notice: x", LogLevel::notice),
                    line("AH00112 ERROR missing", LogLevel::error), line("crash", LogLevel::critical, Kind::php),
                    line("debugging", LogLevel::debug)});
    struct Case {
        const char* name;
        LogLevel minimum;
        QSet<Kind> hidden;
        QString filter;
        QStringList shown;
    };
    for (const auto& [name, minimum, hidden, filter, shown] : {
             Case{"everything",
                  LogLevel::debug,
                  {},
                  "",
                  {"GET / 200", "PHP Notice: x", "AH00112 ERROR missing", "crash", "debugging"}},
             Case{"error and up", LogLevel::error, {}, "", {"AH00112 ERROR missing", "crash"}},
             Case{"notice and up", LogLevel::notice, {}, "", {"PHP Notice: x", "AH00112 ERROR missing", "crash"}},
             Case{"text in any case", LogLevel::debug, {}, "error", {"AH00112 ERROR missing"}},
             Case{"blanks only", LogLevel::debug, {Kind::apacheError}, " \t ", {"GET / 200", "crash"}},
             Case{"all three at once", LogLevel::error, {Kind::php}, "ah001", {"AH00112 ERROR missing"}},
         }) {
        SCOPED_TRACE(name);
        buffer.minLevel = minimum;
        buffer.hiddenKinds = hidden;
        buffer.filter = filter;
        EXPECT_EQ(texts(buffer.visible()), shown);
        EXPECT_EQ(buffer.visibleText(), shown.join(u'\n'));
    }
}

TEST(LogBuffer, SaysWhyTheListIsEmpty)
{
    LogBuffer buffer;
    EXPECT_EQ(buffer.emptyMessage(false), "No log files yet");
    EXPECT_EQ(buffer.emptyMessage(true), "Waiting for log lines…");
    buffer.receive({line("x")});
    buffer.filter = "nothing like it";
    EXPECT_EQ(buffer.emptyMessage(true), "No lines match the filters");
    EXPECT_EQ(buffer.visibleText(), "");
}
