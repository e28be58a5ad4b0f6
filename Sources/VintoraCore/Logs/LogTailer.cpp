#include "VintoraCore/Logs/LogTailer.h"

#include "VintoraCore/Logs/LogParser.h"

#include <QFile>

#include <sys/stat.h>

namespace {

constexpr qint64 headBytes = 64;

// The first `count` bytes of an open file; empty when they cannot be read.
QByteArray headOf(QFile& file, qint64 count)
{
    if (count <= 0 || !file.seek(0))
        return {};
    return file.read(count);
}

} // namespace

LogTailer::LogTailer(QList<LogSource> sources, qint64 initialBytes, std::chrono::milliseconds pollInterval,
                     qint64 maxLineBytes)
    : m_sources(std::move(sources))
    , m_initialBytes(std::max<qint64>(initialBytes, 1))
    , m_pollInterval(pollInterval)
    , m_maxLineBytes(std::max<qint64>(maxLineBytes, 1))
{
}

LogTailer::~LogTailer()
{
    stop();
}

QList<LogLine> LogTailer::poll()
{
    std::lock_guard lock(m_mutex);
    QList<QList<LogLine>> batches;
    for (const LogSource& source : m_sources)
        batches.append(read(source));
    return merge(batches);
}

void LogTailer::start(Lines onLines)
{
    stop();
    m_stopping = false;
    m_polling = std::thread([this, onLines = std::move(onLines)] {
        std::unique_lock lock(m_pollingMutex);
        while (!m_stopping) {
            lock.unlock();
            const QList<LogLine> lines = poll();
            if (!lines.isEmpty())
                onLines(lines);
            lock.lock();
            m_wake.wait_for(lock, m_pollInterval, [this] { return m_stopping; });
        }
    });
}

void LogTailer::stop()
{
    {
        std::lock_guard lock(m_pollingMutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_polling.joinable())
        m_polling.join();
}

qint64 LogTailer::bytesRead() const
{
    std::lock_guard lock(m_mutex);
    return m_totalBytesRead;
}

QList<LogLine> LogTailer::read(const LogSource& source)
{
    // The attributes come from the open file, so that a rotation between looking and opening cannot pair one file's
    // number with another's bytes.
    struct stat status{};
    QFile file(source.path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || ::fstat(file.handle(), &status) != 0) {
        m_states.remove(source.id);
        return {};
    }
    const auto size = quint64(status.st_size);
    const auto inode = quint64(status.st_ino);
    const QByteArray head = headOf(file, qint64(std::min<quint64>(size, headBytes)));

    // The position is kept only while the file is plainly the one read before: the same file number, not shorter
    // than where we were, and beginning as it did.
    State state;
    const auto known = m_states.constFind(source.id);
    if (known != m_states.cend() && known->inode == inode && known->offset <= size && head.startsWith(known->head)) {
        state = *known;
        if (head.size() > state.head.size())
            state.head = head;
    } else {
        state = State{inode, 0, head, {}, false};
    }

    quint64 start = state.offset;
    const bool fromTailWindow = size - state.offset > quint64(m_initialBytes);
    if (fromTailWindow) {
        // One byte more than the window, to tell whether the window starts at a line's start.
        start = size - quint64(m_initialBytes) - 1;
        state.pending.clear();
        state.skippingLine = false;
    } else if (start == size) {
        m_states.insert(source.id, state);
        return {};
    }

    if (!file.seek(qint64(start))) {
        m_states.insert(source.id, state);
        return {};
    }
    const QByteArray bytes = file.read(qint64(size - start));
    if (file.error() != QFileDevice::NoError) {
        m_states.insert(source.id, state);
        return {};
    }
    m_totalBytesRead += bytes.size();
    state.offset = start + quint64(bytes.size());
    QList<LogLine> lines = linesOf(source, state, bytes, fromTailWindow);
    m_states.insert(source.id, state);
    return lines;
}

QList<LogLine> LogTailer::linesOf(const LogSource& source, State& state, QByteArray bytes, bool fromTailWindow)
{
    const auto dropFirstLine = [&bytes]() {
        const qsizetype end = bytes.indexOf('\n');
        if (end < 0)
            return false;
        bytes.remove(0, end + 1);
        return true;
    };
    if (fromTailWindow && !dropFirstLine()) {
        state.skippingLine = true;
        return {};
    }
    if (state.skippingLine) {
        if (!dropFirstLine())
            return {};
        state.skippingLine = false;
    }

    const auto lineOf = [&](QByteArrayView line) {
        if (line.endsWith('\r'))
            line.chop(1);
        return LogParser::parse(QString::fromUtf8(line.first(std::min(line.size(), m_maxLineBytes))), source.kind);
    };

    QList<LogLine> lines;
    const QByteArray buffer = state.pending + bytes;
    const QByteArrayView view(buffer);
    qsizetype from = 0;
    for (qsizetype end = view.indexOf('\n'); end >= 0; end = view.indexOf('\n', from)) {
        LogLine line = lineOf(view.sliced(from, end - from));
        if (!line.text.isEmpty())
            lines.append(std::move(line));
        from = end + 1;
    }
    const QByteArray rest = buffer.sliced(from);
    if (rest.size() > m_maxLineBytes) {
        // An unfinished line that outgrew the limit is handed out as far as it goes, and its rest dropped.
        lines.append(lineOf(rest.left(m_maxLineBytes)));
        state.pending.clear();
        state.skippingLine = true;
    } else {
        state.pending = rest;
    }
    return lines;
}

QList<LogLine> LogTailer::merge(const QList<QList<LogLine>>& batches)
{
    struct Placed {
        qint64 time;
        qsizetype index;
        const LogLine* line;
    };
    QList<Placed> placed;
    for (const QList<LogLine>& batch : batches) {
        qint64 latest = std::numeric_limits<qint64>::min();
        for (const LogLine& line : batch) {
            // A line without a time stamp (a stack trace) belongs with the dated line before it.
            if (line.time)
                latest = *line.time;
            placed.append({latest, placed.size(), &line});
        }
    }
    // Equal times keep the order of reading: the earlier source first, and a file's own order. One file's lines
    // mostly come in order already, and are then left as they are.
    const auto earlier = [](const Placed& a, const Placed& b) {
        return a.time != b.time ? a.time < b.time : a.index < b.index;
    };
    if (!std::ranges::is_sorted(placed, earlier))
        std::ranges::sort(placed, earlier);
    QList<LogLine> merged;
    merged.reserve(placed.size());
    for (const Placed& each : placed)
        merged.append(*each.line);
    return merged;
}
