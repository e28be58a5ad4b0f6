/*
 * Opens the subsystem's log file once, at construction, and appends a line to it for each message.
 * A file that could not be opened leaves the sink without a descriptor, and writing then does
 * nothing.
 */
#include "VintoraCore/Platform/SystemLog.h"

#include "VintoraCore/Platform/Descriptor.h"

#include <QDateTime>
#include <QDir>

#include <fcntl.h>
#include <unistd.h>

struct SystemLog::Sink {
    QString category;
    Descriptor file;
};

SystemLog::SystemLog(const QString& subsystem, const QString& category)
    : m_sink(std::make_unique<Sink>())
{
    const auto folder = QDir::homePath() + QStringLiteral("/Library/Logs");
    // Must come before the open, which creates a missing file but not a missing folder.
    QDir().mkpath(folder);
    m_sink->category = category;
    // Append mode puts each write at the file's current end, even when several processes hold it
    // open.
    m_sink->file.reset(::open((folder + u'/' + subsystem + QStringLiteral(".log")).toUtf8().constData(),
                              O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
}

SystemLog::~SystemLog() = default;

void SystemLog::write(const QString& message) const
{
    if (!m_sink->file)
        return;
    // One write of the whole line: appends of separate processes and threads then never interleave within it.
    const auto line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + QStringLiteral(" [")
                      + m_sink->category + QStringLiteral("] ") + message + u'\n';
    const auto bytes = line.toUtf8();
    [[maybe_unused]] const auto written = ::write(m_sink->file.get(), bytes.constData(), size_t(bytes.size()));
}
