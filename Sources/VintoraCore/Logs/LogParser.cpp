#include "VintoraCore/Logs/LogParser.h"

#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <mutex>

namespace {

const QRegularExpression& patternFor(LogSource::Kind kind)
{
    // Unicode classes, as the Mac's expressions have them: \w and \d also match letters and digits beyond ASCII.
    constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;
    static const QRegularExpression access(QStringLiteral(R"(\[([^\]]+)\] "[^"]*" (\d{3})\b)"), unicode);
    static const QRegularExpression apacheError(QStringLiteral(R"(^\[([^\]]+)\] \[(?:[\w.]+:)?(\w+)\])"), unicode);
    static const QRegularExpression nginxError(QStringLiteral(R"(^(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}) \[(\w+)\])"),
                                               unicode);
    static const QRegularExpression fpm(QStringLiteral(R"(^\[(\d{1,2}-\w{3}-\d{4} \d{2}:\d{2}:\d{2})\] (\w+):)"),
                                        unicode);
    static const QRegularExpression php(
        QStringLiteral(R"(^\[(\d{1,2}-\w{3}-\d{4} \d{2}:\d{2}:\d{2})(?: ([^\]]+))?\] PHP ([A-Za-z ]+?):  )"), unicode);
    switch (kind) {
    case LogSource::Kind::apacheAccess:
        return access;
    case LogSource::Kind::apacheError:
        return apacheError;
    case LogSource::Kind::nginxError:
        return nginxError;
    case LogSource::Kind::fpm:
        return fpm;
    case LogSource::Kind::php:
        break;
    }
    return php;
}

int monthNumbered(const QString& abbreviation)
{
    static const QStringList months{"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    return int(months.indexOf(abbreviation.toLower())) + 1;
}

// A moment from the pieces that a date pattern captured; nothing for a day or time that does not exist.
std::optional<QDateTime> moment(const QRegularExpressionMatch& parts, int year, int month, int day, int time,
                                const QTimeZone& zone)
{
    const auto number = [&](int group) { return parts.captured(group).toInt(); };
    const QDate date(number(year), month, number(day));
    const QString fraction = parts.captured(time + 3);
    const QTime clock(number(time), number(time + 1), number(time + 2),
                      fraction.isEmpty() ? 0 : fraction.left(3).leftJustified(3, u'0').toInt());
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;
    return QDateTime(date, clock, zone);
}

// "10/Oct/2023:13:55:36 +0200": the offset in the text decides the moment.
std::optional<QDateTime> accessDate(const QString& text)
{
    static const QRegularExpression format(
        QStringLiteral(R"(^(\d{2})/([A-Za-z]{3})/(\d{4}):(\d{2}):(\d{2}):(\d{2})() ([+-])(\d{2})(\d{2})$)"));
    const auto parts = format.match(text);
    if (!parts.hasMatch())
        return std::nullopt;
    const int offset =
        (parts.captured(9).toInt() * 3600 + parts.captured(10).toInt() * 60) * (parts.captured(8) == u"-" ? -1 : 1);
    return moment(parts, 3, monthNumbered(parts.captured(2)), 1, 4, QTimeZone(offset));
}

// "Wed Oct 11 14:32:52.123456 2023", or without the fraction, in this machine's zone.
std::optional<QDateTime> apacheErrorDate(const QString& text)
{
    static const QRegularExpression format(
        QStringLiteral(R"(^[A-Za-z]{3} ([A-Za-z]{3}) {1,2}(\d{1,2}) (\d{2}):(\d{2}):(\d{2})(?:\.(\d{6}))? (\d{4})$)"));
    const auto parts = format.match(text);
    if (!parts.hasMatch())
        return std::nullopt;
    return moment(parts, 7, monthNumbered(parts.captured(1)), 2, 3, QTimeZone::systemTimeZone());
}

// "2024/01/05 10:00:00", in this machine's zone.
std::optional<QDateTime> nginxDate(const QString& text)
{
    static const QRegularExpression format(QStringLiteral(R"(^(\d{4})/(\d{2})/(\d{2}) (\d{2}):(\d{2}):(\d{2})()$)"));
    const auto parts = format.match(text);
    if (!parts.hasMatch())
        return std::nullopt;
    return moment(parts, 1, parts.captured(2).toInt(), 3, 4, QTimeZone::systemTimeZone());
}

// "05-Jan-2024 10:00:00", in `zone`.
std::optional<QDateTime> phpDate(const QString& text, const QTimeZone& zone)
{
    static const QRegularExpression format(
        QStringLiteral(R"(^(\d{1,2})-([A-Za-z]{3})-(\d{4}) (\d{2}):(\d{2}):(\d{2})()$)"));
    const auto parts = format.match(text);
    if (!parts.hasMatch())
        return std::nullopt;
    return moment(parts, 3, monthNumbered(parts.captured(2)), 1, 4, zone);
}

// The zone that a PHP line names (an identifier such as Europe/Berlin, or UTC); UTC when it names none.
QTimeZone phpZone(const QString& name)
{
    static std::mutex mutex;
    static QHash<QString, QTimeZone> zones;
    std::lock_guard lock(mutex);
    auto found = zones.find(name);
    if (found == zones.end()) {
        const QTimeZone zone(name.toUtf8());
        found = zones.insert(name, !name.isEmpty() && zone.isValid() ? zone : QTimeZone::utc());
    }
    return *found;
}

LogLevel apacheLevel(const QString& word)
{
    const QString level = word.toLower();
    static const QRegularExpression trace(QStringLiteral("^trace[1-8]$"));
    if (level == u"debug" || trace.match(level).hasMatch())
        return LogLevel::debug;
    if (level == u"notice")
        return LogLevel::notice;
    if (level == u"warn")
        return LogLevel::warning;
    if (level == u"error")
        return LogLevel::error;
    if (level == u"crit" || level == u"alert" || level == u"emerg")
        return LogLevel::critical;
    return LogLevel::info;
}

LogLevel fpmLevel(const QString& word)
{
    const QString level = word.toUpper();
    for (const auto& [name, value] : {std::pair{"DEBUG", LogLevel::debug}, std::pair{"NOTICE", LogLevel::notice},
                                      std::pair{"WARNING", LogLevel::warning}, std::pair{"ERROR", LogLevel::error},
                                      std::pair{"ALERT", LogLevel::critical}})
        if (level == QLatin1String(name))
            return value;
    return LogLevel::info;
}

// PHP's labels, tested in this order: "Parse error" and "Recoverable fatal error" are critical, "Deprecated" a notice.
LogLevel phpLevel(const QString& label)
{
    const QString level = label.toLower();
    for (const auto& [word, value] : {std::pair{"fatal", LogLevel::critical}, std::pair{"parse", LogLevel::critical},
                                      std::pair{"warning", LogLevel::warning}, std::pair{"notice", LogLevel::notice},
                                      std::pair{"deprecated", LogLevel::notice}, std::pair{"error", LogLevel::error}})
        if (level.contains(QLatin1String(word)))
            return value;
    return LogLevel::info;
}

LogLevel statusLevel(const QString& digits)
{
    bool read = false;
    const int status = digits.toInt(&read);
    if (!read || status < 400)
        return LogLevel::info;
    return status > 499 ? LogLevel::error : LogLevel::warning;
}

} // namespace

LogLine LogParser::parse(const QString& line, LogSource::Kind kind)
{
    LogLine parsed{kind, std::nullopt, LogLevel::info, line};
    const QRegularExpressionMatch found = patternFor(kind).match(line);
    if (!found.hasMatch())
        return parsed;
    switch (kind) {
    case LogSource::Kind::apacheAccess:
        parsed.date = accessDate(found.captured(1));
        parsed.level = statusLevel(found.captured(2));
        break;
    case LogSource::Kind::apacheError:
        parsed.date = apacheErrorDate(found.captured(1));
        parsed.level = apacheLevel(found.captured(2));
        break;
    case LogSource::Kind::nginxError:
        parsed.date = nginxDate(found.captured(1));
        parsed.level = apacheLevel(found.captured(2));
        break;
    case LogSource::Kind::fpm:
        parsed.date = phpDate(found.captured(1), QTimeZone::systemTimeZone());
        parsed.level = fpmLevel(found.captured(2));
        break;
    case LogSource::Kind::php:
        parsed.date = phpDate(found.captured(1), phpZone(found.captured(2)));
        parsed.level = phpLevel(found.captured(3));
        break;
    }
    return parsed;
}
