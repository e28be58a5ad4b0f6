#include "vintora/Logs/LogFollower.h"

#include "VintoraCore/PHP/FPMManager.h"
#include "VintoraCore/Records/EnvironmentStore.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Support/ThreadHandOff.h"

#include <QFileInfo>

#include <algorithm>

LogFollower::Setting LogFollower::Setting::live(const Domain& site)
{
    return {.apacheLogDir = ConfigFileManager::shared().getLogsDirectory(site),
            .fpmRoot = FPMManager::shared().rootPath(),
            .environment = [](const QString& name) {
                EnvironmentStore::shared().reload();
                return EnvironmentStore::shared().environment(name);
            }};
}

LogFollower::LogFollower(Domain site, Setting setting, QObject* parent)
    : QObject(parent)
    , m_site(std::move(site))
    , m_setting(std::move(setting))
{
}

LogFollower::~LogFollower()
{
    stop();
}

QList<LogSource> LogFollower::currentSources() const
{
    return LogSources::sources(m_site, m_setting.environment(m_site.name), m_setting.apacheLogDir, m_setting.fpmRoot);
}

bool LogFollower::filesExist() const
{
    return std::any_of(m_sources.cbegin(), m_sources.cend(),
                       [](const LogSource& source) { return QFileInfo::exists(source.path); });
}

void LogFollower::start()
{
    stop();
    m_sources = currentSources();
    m_tailer =
        std::make_unique<LogTailer>(m_sources, m_setting.initialBytes, m_setting.pollInterval, m_setting.maxLineBytes);
    m_buffer.clear();
    emit linesChanged();
    follow();
}

void LogFollower::follow()
{
    const int generation = m_generation;
    m_tailer->start([this, generation](const QList<LogLine>& lines) {
        QMetaObject::invokeMethod(this, HandedOver([this, generation, lines] {
                                      if (!m_tailer || generation != m_generation)
                                          return;
                                      m_buffer.receive(lines);
                                      emit linesChanged();
                                  }),
                                  Qt::QueuedConnection);
    });
}

void LogFollower::stop()
{
    ++m_generation;
    m_tailer.reset();
}

void LogFollower::suspend()
{
    if (m_tailer)
        m_tailer->stop();
}

void LogFollower::resume()
{
    if (m_tailer)
        follow();
}

void LogFollower::siteChanged(const Domain& site)
{
    m_site = site;
    if (m_tailer && currentSources() != m_sources)
        start();
}
