/*
 * Passes messages to the unified log through a log object made once per instance.
 */
#include "VintoraCore/Platform/SystemLog.h"

#include <os/log.h>

struct SystemLog::Sink {
    os_log_t log;
};

SystemLog::SystemLog(const QString& subsystem, const QString& category)
    : m_sink(std::make_unique<Sink>(Sink{os_log_create(subsystem.toUtf8().constData(), category.toUtf8().constData())}))
{
}

SystemLog::~SystemLog() = default;

void SystemLog::write(const QString& message) const
{
    // The message is an argument, not the format, so a percent sign in it stays plain text.
    os_log_with_type(m_sink->log, OS_LOG_TYPE_DEFAULT, "%{public}s", message.toUtf8().constData());
}
