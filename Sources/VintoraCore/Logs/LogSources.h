#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/SiteEnvironment.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Severity, in order: a filter for at least `warning` keeps warnings, errors and critical lines.
enum class LogLevel { debug = 0, info = 1, notice = 2, warning = 3, error = 4, critical = 5 };

std::optional<LogLevel> logLevelFromRaw(int raw);

// One file of a site's logs, and which program's format it is written in.
struct LogSource {
    enum class Kind { apacheAccess, apacheError, nginxError, fpm, php };

    // "<site>:access", ":error", ":fpm" or ":php": where the tailer keeps its place in the file.
    QString id;
    Kind kind;
    QString path;

    bool operator==(const LogSource&) const = default;
};

QString logKindName(LogSource::Kind kind);
std::optional<LogSource::Kind> logKindNamed(const QString& name);

// One line of a log, with what could be read of it. `text` is the whole line as written, without its line end.
struct LogLine {
    LogSource::Kind source;
    // When it was written, in milliseconds since 1970 UTC.
    std::optional<qint64> time;
    LogLevel level = LogLevel::info;
    QString text;

    // The same moment as a date and time in UTC.
    std::optional<QDateTime> date() const;

    bool operator==(const LogLine&) const = default;
};

namespace LogSources {

// The files to follow for `site`: its access and error logs in `apacheLogDir`, and with a PHP environment the log of
// its version's PHP-FPM master and its pool's PHP error log under `fpmRoot`. Paths are joined as given; none is
// checked.
QList<LogSource> sources(const Domain& site, const std::optional<SiteEnvironment>& environment,
                         const QString& apacheLogDir, const QString& fpmRoot);

} // namespace LogSources
