#include "VintoraCore/Logs/LogParser.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <array>
#include <map>
#include <memory>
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

// Walks a date's text from its start, one expected piece after another. Digits are ASCII ones, and the end is the
// text's end or a last line feed, as `$` has it in a regular expression.
class DateReader {
public:
    explicit DateReader(QStringView text)
        : m_text(text)
    {
    }

    bool skip(char16_t expected)
    {
        if (m_at >= m_text.size() || m_text[m_at] != expected)
            return false;
        ++m_at;
        return true;
    }

    // Between `fewest` and `most` digits, as many as there are.
    std::optional<int> number(int fewest, int most)
    {
        int value = 0;
        int count = 0;
        while (count < most && m_at < m_text.size() && m_text[m_at] >= u'0' && m_text[m_at] <= u'9') {
            value = value * 10 + (m_text[m_at].unicode() - u'0');
            ++m_at;
            ++count;
        }
        return count >= fewest ? std::optional(value) : std::nullopt;
    }

    // Three ASCII letters: the month they abbreviate in English, in any case, as 1 to 12, and 0 for no month.
    std::optional<int> month()
    {
        const std::optional<QStringView> word = letters();
        if (!word)
            return std::nullopt;
        static constexpr std::array<QStringView, 12> months{u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
                                                            u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};
        for (std::size_t index = 0; index < months.size(); ++index)
            if (word->compare(months[index], Qt::CaseInsensitive) == 0)
                return int(index) + 1;
        return 0;
    }

    std::optional<QStringView> letters()
    {
        constexpr qsizetype count = 3;
        if (m_text.size() - m_at < count)
            return std::nullopt;
        const QStringView word = m_text.sliced(m_at, count);
        const auto isLetter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
        if (!std::ranges::all_of(word, isLetter))
            return std::nullopt;
        m_at += count;
        return word;
    }

    bool atEnd() const { return m_at == m_text.size() || (m_at + 1 == m_text.size() && m_text[m_at] == u'\n'); }

private:
    QStringView m_text;
    qsizetype m_at = 0;
};

constexpr qint64 millisecondsPerDay = 24 * 3600 * 1000;
constexpr qint64 julianDayOf1970 = 2440588;

// A wall-clock time read from a line, counted as milliseconds since 1970 as though its zone were UTC; nothing for a
// day or time that does not exist.
std::optional<qint64> wallTime(int year, int month, int day, int hour, int minute, int second, int milliseconds)
{
    const QDate date(year, month, day);
    const QTime clock(hour, minute, second, milliseconds);
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;
    return (date.toJulianDay() - julianDayOf1970) * millisecondsPerDay + clock.msecsSinceStartOfDay();
}

// Turns wall-clock times of one zone into moments. A zone's offset only changes at its transitions, so the offset
// of the last stretch between two transitions is kept, and only a time within a day of either end of it (where a
// time may be skipped or repeated) takes the full conversion. Any thread.
class ZoneClock {
public:
    explicit ZoneClock(QTimeZone zone)
        : m_zone(std::move(zone))
    {
    }

    std::optional<qint64> moment(qint64 wall) const
    {
        std::lock_guard lock(m_mutex);
        const qint64 guess = wall - m_offset;
        if (guess - m_from >= millisecondsPerDay && m_until - guess > millisecondsPerDay)
            return guess;

        // Days before 1970 count down, so the day is rounded towards the past and the time of day is never negative.
        const qint64 days = wall / millisecondsPerDay - (wall % millisecondsPerDay < 0 ? 1 : 0);
        const QDateTime converted(QDate::fromJulianDay(julianDayOf1970 + days),
                                  QTime::fromMSecsSinceStartOfDay(int(wall - days * millisecondsPerDay)), m_zone);
        if (!converted.isValid())
            return std::nullopt;
        const qint64 exact = converted.toMSecsSinceEpoch();
        // The stretch that holds the exact moment; one a transition at that very moment begins.
        const QTimeZone::OffsetData previous = m_zone.previousTransition(converted.addMSecs(1));
        const QTimeZone::OffsetData next = m_zone.nextTransition(converted);
        m_from = previous.atUtc.isValid() ? previous.atUtc.toMSecsSinceEpoch() : distantPast;
        m_until = next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch() : distantFuture;
        m_offset = qint64(m_zone.offsetFromUtc(converted)) * 1000;
        return exact;
    }

private:
    static constexpr qint64 distantPast = std::numeric_limits<qint64>::min() / 2;
    static constexpr qint64 distantFuture = std::numeric_limits<qint64>::max() / 2;

    const QTimeZone m_zone;
    mutable std::mutex m_mutex;
    // Until the first conversion, an empty stretch, so that it takes the full conversion.
    mutable qint64 m_from = 0;
    mutable qint64 m_until = 0;
    mutable qint64 m_offset = 0;
};

const ZoneClock& systemClock()
{
    static const ZoneClock clock(QTimeZone::systemTimeZone());
    return clock;
}

// "10/Oct/2023:13:55:36 +0200": the offset in the text decides the moment.
std::optional<qint64> accessDate(QStringView text)
{
    DateReader reader(text);
    const auto day = reader.number(2, 2);
    const auto month = reader.skip(u'/') ? reader.month() : std::nullopt;
    const auto year = reader.skip(u'/') ? reader.number(4, 4) : std::nullopt;
    const auto hour = reader.skip(u':') ? reader.number(2, 2) : std::nullopt;
    const auto minute = reader.skip(u':') ? reader.number(2, 2) : std::nullopt;
    const auto second = reader.skip(u':') ? reader.number(2, 2) : std::nullopt;
    if (!day || !month || !year || !hour || !minute || !second || !reader.skip(u' '))
        return std::nullopt;
    const int sign = reader.skip(u'-') ? -1 : reader.skip(u'+') ? 1 : 0;
    const auto offsetHours = reader.number(2, 2);
    const auto offsetMinutes = reader.number(2, 2);
    if (sign == 0 || !offsetHours || !offsetMinutes || !reader.atEnd())
        return std::nullopt;
    // No place on earth is more than fourteen hours from UTC.
    const int offset = (*offsetHours * 3600 + *offsetMinutes * 60) * sign;
    constexpr int widestOffset = 14 * 3600;
    if (std::abs(offset) > widestOffset)
        return std::nullopt;
    const auto wall = wallTime(*year, *month, *day, *hour, *minute, *second, 0);
    if (!wall)
        return std::nullopt;
    return *wall - qint64(offset) * 1000;
}

// "Wed Oct 11 14:32:52.123456 2023", or without the fraction, in this machine's zone.
std::optional<qint64> apacheErrorDate(QStringView text)
{
    DateReader reader(text);
    if (!reader.letters() || !reader.skip(u' '))
        return std::nullopt;
    const auto month = reader.month();
    if (!month || !reader.skip(u' '))
        return std::nullopt;
    reader.skip(u' ');
    const auto day = reader.number(1, 2);
    const auto hour = reader.skip(u' ') ? reader.number(2, 2) : std::nullopt;
    const auto minute = reader.skip(u':') ? reader.number(2, 2) : std::nullopt;
    const auto second = reader.skip(u':') ? reader.number(2, 2) : std::nullopt;
    if (!day || !hour || !minute || !second)
        return std::nullopt;
    int milliseconds = 0;
    if (reader.skip(u'.')) {
        const auto microseconds = reader.number(6, 6);
        if (!microseconds)
            return std::nullopt;
        milliseconds = *microseconds / 1000;
    }
    const auto year = reader.skip(u' ') ? reader.number(4, 4) : std::nullopt;
    if (!year || !reader.atEnd())
        return std::nullopt;
    const auto wall = wallTime(*year, *month, *day, *hour, *minute, *second, milliseconds);
    return wall ? systemClock().moment(*wall) : std::nullopt;
}

// "2024/01/05 10:00:00", in this machine's zone.
std::optional<qint64> nginxDate(QStringView text)
{
    DateReader reader(text);
    const auto year = reader.number(4, 4);
    const auto month = reader.skip(u'/') ? reader.number(2, 2) : std::nullopt;
    const auto day = reader.skip(u'/') ? reader.number(2, 2) : std::nullopt;
    const auto hour = reader.skip(u' ') ? reader.number(2, 2) : std::nullopt;
    const auto minute = reader.skip(u':') ? reader.number(2, 2) : std::nullopt;
    const auto second = reader.skip(u':') ? reader.number(2, 2) : std::nullopt;
    if (!year || !month || !day || !hour || !minute || !second || !reader.atEnd())
        return std::nullopt;
    const auto wall = wallTime(*year, *month, *day, *hour, *minute, *second, 0);
    return wall ? systemClock().moment(*wall) : std::nullopt;
}

// "05-Jan-2024 10:00:00", in the zone of `clock`.
std::optional<qint64> phpDate(QStringView text, const ZoneClock& clock)
{
    DateReader reader(text);
    const auto day = reader.number(1, 2);
    const auto month = reader.skip(u'-') ? reader.month() : std::nullopt;
    const auto year = reader.skip(u'-') ? reader.number(4, 4) : std::nullopt;
    const auto hour = reader.skip(u' ') ? reader.number(2, 2) : std::nullopt;
    const auto minute = reader.skip(u':') ? reader.number(2, 2) : std::nullopt;
    const auto second = reader.skip(u':') ? reader.number(2, 2) : std::nullopt;
    if (!day || !month || !year || !hour || !minute || !second || !reader.atEnd())
        return std::nullopt;
    const auto wall = wallTime(*year, *month, *day, *hour, *minute, *second, 0);
    return wall ? clock.moment(*wall) : std::nullopt;
}

// The offset from UTC, in minutes, of a zone abbreviation that PHP writes, such as CEST or PDT. Each names one
// offset, summer time included; the zone database knows identifiers and only a few of these.
std::optional<int> abbreviationOffset(QStringView name)
{
    static const std::map<QString, int, std::less<>> offsets = {
        {QStringLiteral("UTC"), 0},     {QStringLiteral("GMT"), 0},    {QStringLiteral("WET"), 0},
        {QStringLiteral("WEST"), 60},   {QStringLiteral("BST"), 60},   {QStringLiteral("CET"), 60},
        {QStringLiteral("CEST"), 120},  {QStringLiteral("EET"), 120},  {QStringLiteral("EEST"), 180},
        {QStringLiteral("MSK"), 180},   {QStringLiteral("IST"), 330},  {QStringLiteral("SGT"), 480},
        {QStringLiteral("HKT"), 480},   {QStringLiteral("AWST"), 480}, {QStringLiteral("JST"), 540},
        {QStringLiteral("KST"), 540},   {QStringLiteral("ACST"), 570}, {QStringLiteral("ACDT"), 630},
        {QStringLiteral("AEST"), 600},  {QStringLiteral("AEDT"), 660}, {QStringLiteral("NZST"), 720},
        {QStringLiteral("NZDT"), 780},  {QStringLiteral("HST"), -600}, {QStringLiteral("AKST"), -540},
        {QStringLiteral("AKDT"), -480}, {QStringLiteral("PST"), -480}, {QStringLiteral("PDT"), -420},
        {QStringLiteral("MST"), -420},  {QStringLiteral("MDT"), -360}, {QStringLiteral("CST"), -360},
        {QStringLiteral("CDT"), -300},  {QStringLiteral("EST"), -300}, {QStringLiteral("EDT"), -240},
    };
    const auto found = offsets.find(name);
    return found == offsets.end() ? std::nullopt : std::optional(found->second);
}

// The zone that a PHP line names: an abbreviation such as CEST, else an identifier such as Europe/Berlin; UTC when
// it names neither.
QTimeZone phpTimeZone(QStringView name)
{
    if (const auto offset = abbreviationOffset(name))
        return QTimeZone(*offset * 60);
    const QTimeZone zone(name.toUtf8());
    return !name.isEmpty() && zone.isValid() ? zone : QTimeZone::utc();
}

const ZoneClock& phpZone(QStringView name)
{
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<ZoneClock>, std::less<>> zones;
    std::lock_guard lock(mutex);
    auto found = zones.find(name);
    if (found == zones.end())
        found = zones.emplace(name.toString(), std::make_unique<ZoneClock>(phpTimeZone(name))).first;
    return *found->second;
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

LogLevel statusLevel(QStringView digits)
{
    bool read = false;
    const int status = digits.toInt(&read);
    if (!read || status < 400)
        return LogLevel::info;
    return status > 499 ? LogLevel::error : LogLevel::warning;
}

bool isAscii(QStringView text)
{
    return std::ranges::all_of(text, [](QChar c) { return c.unicode() < 0x80; });
}

struct AccessFields {
    QStringView date;
    QStringView status;
};

// What the access pattern captures, found without the expression: in ASCII its classes mean what they say there, so
// this finds the same match, the bracketed date and the three digits after the quoted request, in a fraction of the
// time, which counts when a first look reads a hundred thousand lines.
std::optional<AccessFields> asciiAccessFields(QStringView line)
{
    const auto at = [line](qsizetype index) { return index < line.size() ? line[index] : QChar(); };
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const auto isWordCharacter = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    for (qsizetype open = line.indexOf(u'['); open >= 0; open = line.indexOf(u'[', open + 1)) {
        // Neither the date nor the request can hold the character that ends it, so each ends at the first one.
        const qsizetype close = line.indexOf(u']', open + 1);
        if (close < 0)
            return std::nullopt;
        if (close == open + 1 || at(close + 1) != u' ' || at(close + 2) != u'"')
            continue;
        const qsizetype request = line.indexOf(u'"', close + 3);
        if (request < 0)
            return std::nullopt;
        const qsizetype status = request + 2;
        if (at(request + 1) == u' ' && isDigit(at(status)) && isDigit(at(status + 1)) && isDigit(at(status + 2))
            && !isWordCharacter(at(status + 3)))
            return AccessFields{line.sliced(open + 1, close - open - 1), line.sliced(status, 3)};
    }
    return std::nullopt;
}

} // namespace

LogLine LogParser::parse(const QString& line, LogSource::Kind kind)
{
    LogLine parsed{kind, std::nullopt, LogLevel::info, line};
    if (kind == LogSource::Kind::apacheAccess && isAscii(line)) {
        if (const auto fields = asciiAccessFields(line)) {
            parsed.time = accessDate(fields->date);
            parsed.level = statusLevel(fields->status);
        }
        return parsed;
    }
    const QRegularExpressionMatch found = patternFor(kind).match(line);
    if (!found.hasMatch())
        return parsed;
    switch (kind) {
    case LogSource::Kind::apacheAccess:
        parsed.time = accessDate(found.capturedView(1));
        parsed.level = statusLevel(found.capturedView(2));
        break;
    case LogSource::Kind::apacheError:
        parsed.time = apacheErrorDate(found.capturedView(1));
        parsed.level = apacheLevel(found.captured(2));
        break;
    case LogSource::Kind::nginxError:
        parsed.time = nginxDate(found.capturedView(1));
        parsed.level = apacheLevel(found.captured(2));
        break;
    case LogSource::Kind::fpm:
        parsed.time = phpDate(found.capturedView(1), systemClock());
        parsed.level = fpmLevel(found.captured(2));
        break;
    case LogSource::Kind::php:
        parsed.time = phpDate(found.capturedView(1), phpZone(found.capturedView(2)));
        parsed.level = phpLevel(found.captured(3));
        break;
    }
    return parsed;
}
