#include "VintoraCore/Logs/LogTailer.h"

#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"

#include <QFile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class LogTailerTest : public testing::Test {
protected:
    LogSource source(const QString& name, LogSource::Kind kind = LogSource::Kind::apacheError) const
    {
        return {name, kind, m_folder.file(name)};
    }

    void append(const QString& name, const QByteArray& bytes) const
    {
        QFile file(m_folder.file(name));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(bytes);
    }

    void replace(const QString& name, const QByteArray& bytes) const
    {
        QFile::remove(m_folder.file(name));
        m_folder.write(name, bytes);
    }

    static QStringList texts(const QList<LogLine>& lines)
    {
        QStringList texts;
        for (const LogLine& line : lines)
            texts.append(line.text);
        return texts;
    }

    TemporaryFolder m_folder;
};

} // namespace

TEST_F(LogTailerTest, HandsOutCompleteLinesAndKeepsAnUnfinishedOneForLater)
{
    m_folder.write("log", "a\nb\r\n\nc");
    LogTailer tailer({source("log")}, 1024, 1s, 1024);
    EXPECT_THAT(texts(tailer.poll()), ElementsAre("a", "b"));
    EXPECT_THAT(tailer.poll(), IsEmpty());
    append("log", "d\n");
    EXPECT_THAT(texts(tailer.poll()), ElementsAre("cd"));
    EXPECT_EQ(tailer.bytesRead(), 9);
}

TEST_F(LogTailerTest, StartsALongFileAtItsTailOnALineBoundary)
{
    for (const auto& [name, content, expected] :
         {std::tuple{"window begins a line", QByteArray("old line\n0123\nabcd\n"), QStringList{"0123", "abcd"}},
          std::tuple{"window cuts a line", QByteArray("old line\n90123\nabcd\n"), QStringList{"abcd"}},
          std::tuple{"no line end in the window", QByteArray("old\n0123456789"), QStringList{}}}) {
        SCOPED_TRACE(name);
        m_folder.write("log", content);
        LogTailer tailer({source("log")}, 10, 1s, 1024);
        EXPECT_EQ(texts(tailer.poll()), expected);
    }
}

TEST_F(LogTailerTest, DropsTheRestOfALineWhoseStartItNeverSaw)
{
    m_folder.write("log", "x\n0123456789abcdef");
    LogTailer tailer({source("log")}, 10, 1s, 1024);
    EXPECT_THAT(tailer.poll(), IsEmpty());
    append("log", "gh\nnext\n");
    EXPECT_THAT(texts(tailer.poll()), ElementsAre("next"));
}

TEST_F(LogTailerTest, ReadsAFileAfreshWhenItWasRotatedTruncatedOrRewritten)
{
    m_folder.write("log", "first\nsecond\n");
    LogTailer tailer({source("log")}, 1024, 1s, 1024);
    EXPECT_THAT(texts(tailer.poll()), ElementsAre("first", "second"));

    QFile::rename(m_folder.file("log"), m_folder.file("log.1"));
    append("log.1", "never read\n");
    m_folder.write("log", "rotated\n");
    EXPECT_THAT(texts(tailer.poll()), ElementsAre("rotated"));

    QFile(m_folder.file("log")).resize(0);
    append("log", "after truncation\n");
    EXPECT_THAT(texts(tailer.poll()), ElementsAre("after truncation"));

    QFile file(m_folder.file("log"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write("AFTER TRUNCATION\nand more\n");
    file.close();
    EXPECT_THAT(texts(tailer.poll()), ElementsAre("AFTER TRUNCATION", "and more"));

    QFile::remove(m_folder.file("log"));
    EXPECT_THAT(tailer.poll(), IsEmpty());
    m_folder.write("log", "back\n");
    EXPECT_THAT(texts(tailer.poll()), ElementsAre("back"));
}

TEST_F(LogTailerTest, SkipsToTheNewestLinesWhenMoreThanTheWindowArrived)
{
    m_folder.write("log", "start\nunfinished");
    LogTailer tailer({source("log")}, 20, 1s, 1024);
    EXPECT_THAT(texts(tailer.poll()), ElementsAre("start"));
    append("log", " line\nmany bytes between here\nlast one\n");
    EXPECT_THAT(texts(tailer.poll()), ElementsAre("last one"));
}

TEST_F(LogTailerTest, CutsLinesLongerThanTheLimit)
{
    m_folder.write("log", QByteArray(3000, 'x') + "\nshort\n");
    LogTailer tailer({source("log")}, 1 << 20, 1s, 1000);
    EXPECT_THAT(texts(tailer.poll()), ElementsAre(QString(1000, u'x'), "short"));

    append("log", QByteArray(600, 'y'));
    EXPECT_THAT(tailer.poll(), IsEmpty());
    append("log", QByteArray(600, 'y'));
    EXPECT_THAT(texts(tailer.poll()), ElementsAre(QString(1000, u'y')));
    append("log", "yyy\nthen\n");
    EXPECT_THAT(texts(tailer.poll()), ElementsAre("then"));
}

TEST_F(LogTailerTest, RepairsBytesThatAreNotUTF8)
{
    m_folder.write("log", "caf\xe9 \xff\n");
    LogTailer tailer({source("log")}, 1024, 1s, 1024);
    EXPECT_THAT(texts(tailer.poll()), ElementsAre(QString::fromUtf8("caf\uFFFD \uFFFD")));
}

TEST_F(LogTailerTest, OrdersOnePollByTimeKeepingUndatedLinesWithTheirDatedOne)
{
    m_folder.write("php", "[05-Jan-2024 10:00:02 UTC] PHP Warning:  late\n#0 trace of late\n");
    m_folder.write("fpm", "undated first\n[05-Jan-2024 10:00:01 UTC] PHP Notice:  early\n"
                          "[05-Jan-2024 10:00:02 UTC] PHP Notice:  same second\n");
    LogTailer tailer({source("php", LogSource::Kind::php), source("fpm", LogSource::Kind::php)}, 1024, 1s, 1024);
    EXPECT_THAT(texts(tailer.poll()), ElementsAre("undated first", "[05-Jan-2024 10:00:01 UTC] PHP Notice:  early",
                                                  "[05-Jan-2024 10:00:02 UTC] PHP Warning:  late", "#0 trace of late",
                                                  "[05-Jan-2024 10:00:02 UTC] PHP Notice:  same second"));
}

TEST_F(LogTailerTest, TakesLimitsBelowOneAsOneAndMissingFilesAsEmpty)
{
    m_folder.write("log", "ab\ncd\n");
    LogTailer tailer({source("log"), source("missing")}, 0, 1s, 0);
    EXPECT_THAT(tailer.poll(), IsEmpty());
    append("log", "e");
    EXPECT_THAT(tailer.poll(), IsEmpty());
    append("log", "\n");
    EXPECT_THAT(texts(tailer.poll()), ElementsAre("e"));
    EXPECT_THAT(LogTailer({}, 10, 1s, 10).poll(), IsEmpty());
}

TEST_F(LogTailerTest, PollsOnItsOwnUntilStopped)
{
    m_folder.write("log", "one\n");
    LogTailer tailer({source("log")}, 1024, 5ms, 1024);
    std::mutex mutex;
    std::condition_variable arrived;
    QStringList seen;
    tailer.start([&](const QList<LogLine>& lines) {
        std::lock_guard lock(mutex);
        seen += texts(lines);
        arrived.notify_all();
    });
    append("log", "two\n");
    std::unique_lock lock(mutex);
    EXPECT_TRUE(arrived.wait_for(lock, 10s, [&] { return seen.size() == 2; }));
    lock.unlock();
    tailer.stop();
    EXPECT_THAT(seen, ElementsAre("one", "two"));
}
