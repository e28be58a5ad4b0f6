#include "VintoraCore/Logs/LogSources.h"

#include "VintoraCore/Records/PoolName.h"

#include <QTimeZone>

namespace {

constexpr std::pair<LogSource::Kind, const char*> kindNames[] = {
    {LogSource::Kind::apacheAccess, "apacheAccess"},
    {LogSource::Kind::apacheError, "apacheError"},
    {LogSource::Kind::nginxError, "nginxError"},
    {LogSource::Kind::fpm, "fpm"},
    {LogSource::Kind::php, "php"},
};

} // namespace

std::optional<QDateTime> LogLine::date() const
{
    if (!time)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*time, QTimeZone::utc());
}

std::optional<LogLevel> logLevelFromRaw(int raw)
{
    if (raw < int(LogLevel::debug) || raw > int(LogLevel::critical))
        return std::nullopt;
    return LogLevel(raw);
}

QString logKindName(LogSource::Kind kind)
{
    for (const auto& [each, name] : kindNames)
        if (each == kind)
            return QString::fromLatin1(name);
    return {};
}

std::optional<LogSource::Kind> logKindNamed(const QString& name)
{
    for (const auto& [kind, each] : kindNames)
        if (name == QLatin1String(each))
            return kind;
    return std::nullopt;
}

QList<LogSource> LogSources::sources(const Domain& site, const std::optional<SiteEnvironment>& environment,
                                     const QString& apacheLogDir, const QString& fpmRoot)
{
    const bool nginx = environment && environment->usesNginx();
    QList<LogSource> sources{
        {site.name + ":access", LogSource::Kind::apacheAccess, apacheLogDir + "/access.log"},
        {site.name + ":error", nginx ? LogSource::Kind::nginxError : LogSource::Kind::apacheError,
         apacheLogDir + "/error.log"},
    };
    if (environment) {
        const QString versionFolder = fpmRoot + u'/' + environment->phpVersion;
        sources.append({site.name + ":fpm", LogSource::Kind::fpm, versionFolder + "/fpm-master.log"});
        sources.append({site.name + ":php", LogSource::Kind::php,
                        versionFolder + "/logs/" + poolName(site.name) + ".php-error.log"});
    }
    return sources;
}
