#pragma once

#include "VintoraCore/Logs/LogSources.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Follows a fixed list of log files as `tail -f` follows one: each poll reads only what was added since the last,
// starting at the tail of a file it has not seen, and hands out the complete new lines of all files as one batch
// ordered by time. A file that was rotated, replaced, truncated or rewritten is read afresh from its tail; an
// unfinished last line waits for its line end; no poll reads more than `initialBytes` of a file, and no line is kept
// longer than `maxLineBytes`. No error leaves it: a file that cannot be read has no lines.
class LogTailer {
public:
    using Lines = std::function<void(const QList<LogLine>& lines)>;

    LogTailer(QList<LogSource> sources, qint64 initialBytes, std::chrono::milliseconds pollInterval,
              qint64 maxLineBytes);
    ~LogTailer();
    LogTailer(const LogTailer&) = delete;
    LogTailer& operator=(const LogTailer&) = delete;

    // One read of every file, merged. Any thread, also while polling runs.
    QList<LogLine> poll();
    // Polls now and then every `pollInterval` on a thread of the tailer's own, handing each batch that is not empty
    // to `onLines` there. Replaces polling that runs.
    void start(Lines onLines);
    void stop();

    qint64 bytesRead() const;

private:
    struct State {
        quint64 inode = 0;
        quint64 offset = 0;
        QByteArray head;
        QByteArray pending;
        bool skippingLine = false;
    };

    QList<LogLine> read(const LogSource& source);
    QList<LogLine> linesOf(const LogSource& source, State& state, QByteArray bytes, bool fromTailWindow);
    static QList<LogLine> merge(const QList<QList<LogLine>>& batches);

    const QList<LogSource> m_sources;
    const qint64 m_initialBytes;
    const std::chrono::milliseconds m_pollInterval;
    const qint64 m_maxLineBytes;

    mutable std::mutex m_mutex;
    QHash<QString, State> m_states;
    qint64 m_totalBytesRead = 0;

    std::mutex m_pollingMutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_polling;
};
