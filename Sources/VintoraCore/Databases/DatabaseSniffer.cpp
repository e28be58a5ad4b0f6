/*
 * Finds which database a site uses by reading its configuration files as text, and reports how
 * much disk that database takes. A lookup goes through search, which tries WordPress, Drupal,
 * Joomla and .env files in turn, strips comments from each text and returns the first value a
 * pattern matches. Sizes come from the database's folder under the MySQL data path or, for an
 * offloaded site, from its offload record and the server folder that record points to. Nothing is
 * cached here: each call reads the files again, and the data path and records come through
 * callbacks in the setting.
 */
#include "VintoraCore/Databases/DatabaseSniffer.h"

#include "VintoraCore/Databases/SitePaths.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Records/OffloadRecordStore.h"
#include "VintoraCore/Support/ByteCount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

using Options = QRegularExpression::PatternOptions;
constexpr auto caseless = QRegularExpression::CaseInsensitiveOption;
// The multiline flag lets ^ and $ match at each line, and it is also what makes firstMatch add its
// line-end rule.
constexpr auto lines = QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption;

// Nothing for a missing path, a folder or a file that cannot be opened, so callers move on to the
// next candidate. An empty file gives an empty string, which then matches no pattern.
std::optional<QString> readFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

// The first group that took part in the first match.
std::optional<QString> firstMatch(const QString& pattern, Options options, const QString& text)
{
    // Line ends as the patterns were written for: a carriage return ends a line too.
    const bool multiline = options.testFlag(QRegularExpression::MultilineOption);
    // PCRE accepts this verb only at the very start of a pattern, so it is put in front here and
    // the patterns must not begin with anything that has to come before it.
    const QRegularExpression expression(multiline ? QStringLiteral("(*ANYCRLF)") + pattern : pattern, options);
    if (!expression.isValid())
        return std::nullopt;
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // A group that took no part starts at -1. `DB_DATABASE=shop` skips the quoted group and
    // returns the second, `shop`; `DB_DATABASE=""` returns the first as an empty string, which
    // counts as found.
    for (int group = 1; group <= expression.captureCount(); ++group)
        if (match.capturedStart(group) >= 0)
            return match.captured(group);
    return std::nullopt;
}

// Each pattern must capture the value in its first group that takes part, so any other parentheses
// have to be non-capturing.
struct Patterns {
    QString wordpress;
    QString drupal;
    QString joomla;
    QString dotenv;
};

const Patterns namePatterns{
    QStringLiteral(R"(^\s*define\s*\(\s*['"]DB_NAME['"]\s*,\s*['"](.*?)['"]\s*\);)"),
    QStringLiteral(R"(['"]database['"](?:\s*\]\s*=|\s*=>)\s*['"](.*?)['"])"),
    QStringLiteral(R"(public\s+\$db\s*=\s*['"](.*?)['"])"),
    QStringLiteral(R"(^[ \t]*DB_DATABASE[ \t]*=[ \t]*(?:['"](.*?)['"]|([^\s]+)))"),
};

const Patterns hostPatterns{
    QStringLiteral(R"(^\s*define\s*\(\s*['"]DB_HOST['"]\s*,\s*['"](.*?)['"]\s*\);)"),
    QStringLiteral(R"(['"]host['"](?:\s*\]\s*=|\s*=>)\s*['"](.*?)['"])"),
    QStringLiteral(R"(public\s+\$host\s*=\s*['"](.*?)['"])"),
    QStringLiteral(R"(^[ \t]*DB_HOST[ \t]*=[ \t]*(?:['"](.*?)['"]|([^\s]+)))"),
};

} // namespace

// Built once, on first use. The home folder is fixed then, while records are refreshed and the
// data path is read at every call, so later changes to them are seen.
DatabaseSniffer& DatabaseSniffer::shared()
{
    static DatabaseSniffer sniffer(Setting{
        .records =
            [] {
                OffloadRecordStore::shared().refresh();
                return OffloadRecordStore::shared().records();
            },
        .mysqlDataPath = [] { return ConfigStore::shared().config().mysqlDataPath; },
        .home = QDir::homePath(),
    });
    return sniffer;
}

DatabaseSniffer::DatabaseSniffer(Setting setting)
    : m_setting(std::move(setting))
{
}

QString DatabaseSniffer::withoutPHPComments(const QString& source)
{
    QString result;
    result.reserve(source.size());
    const qsizetype length = source.size();
    for (qsizetype index = 0; index < length; ++index) {
        const QChar character = source[index];
        const QChar next = index + 1 < length ? source[index + 1] : QChar();
        if (character == u'\'' || character == u'"') {
            // A quoted string, escapes and all, goes through as written.
            const qsizetype start = index;
            // A backslash skips the character after it, so the escaped quote in `'it\'s'` does not
            // end the string.
            for (++index; index < length && source[index] != character; ++index)
                if (source[index] == u'\\')
                    ++index;
            // An unclosed string leaves index at length or, after a final backslash, one beyond;
            // the minimum keeps the copy inside the source. For `'ab` that is min(3, 2) - 0 + 1 =
            // 3 characters.
            result += QStringView(source).mid(start, std::min(index, length - 1) - start + 1);
        } else if (character == u'/' && next == u'*') {
            const qsizetype end = source.indexOf(QStringLiteral("*/"), index + 2);
            index = end < 0 ? length : end + 1;
        } else if (character == u'#' || (character == u'/' && next == u'/')) {
            // Stops before the line break, which is then copied: the WordPress patterns need
            // `define` to start a line.
            while (index + 1 < length && source[index + 1] != u'\n' && source[index + 1] != u'\r')
                ++index;
        } else {
            result += character;
        }
    }
    return result;
}

QString DatabaseSniffer::withoutComments(const QString& text)
{
    static const QRegularExpression block(QStringLiteral("(?s)/\\*.*?\\*/"));
    static const QRegularExpression line(QStringLiteral("(*ANYCRLF)(//|#).*?$"), QRegularExpression::MultilineOption);
    return QString(text).remove(block).remove(line);
}

// Lists candidates by precedence without checking that they exist. With `shop.test` mapped to
// `shop` in sites.php, the folders are sites/shop, sites/shop.test and sites/default.
QStringList DatabaseSniffer::drupalSettingsFiles(const Domain& site)
{
    const QString root = site.path;
    QStringList candidates;
    if (const auto sites = readFile(root + QStringLiteral("/sites/sites.php"))) {
        // Escaped, so the dot in `shop.test` matches only a dot.
        const QString pattern = QStringLiteral("['\"]") + QRegularExpression::escape(site.name)
                                + QStringLiteral(R"(['"](?:\s*\]\s*=|\s*=>)\s*['"](.*?)['"])");
        if (const auto folder = firstMatch(pattern, caseless, withoutComments(*sites)))
            candidates.append(root + QStringLiteral("/sites/") + *folder + QStringLiteral("/settings.php"));
    }
    candidates.append(root + QStringLiteral("/sites/") + site.name + QStringLiteral("/settings.php"));
    candidates.append(root + QStringLiteral("/sites/default/settings.php"));

    QStringList files;
    for (const QString& candidate : candidates) {
        // Local settings come first because search stops at the first match, so their value wins
        // over settings.php.
        files.append(QFileInfo(candidate).path() + QStringLiteral("/settings.local.php"));
        files.append(candidate);
    }
    return files;
}

QStringList DatabaseSniffer::envFiles(const Domain& site) const
{
    QStringList files{site.path + QStringLiteral("/.env")};
    const auto [project, subpath] = SitePaths::transferRoot(site.path, m_setting.home);
    if (!subpath.isEmpty())
        files.append(project + QStringLiteral("/.env"));
    return files;
}

// A file that exists but holds no match does not end the search. Name and host are looked up
// separately, so they may come from different files.
std::optional<QString> DatabaseSniffer::search(const Domain& site, Field field) const
{
    const Patterns& patterns = field == Field::name ? namePatterns : hostPatterns;
    const Options wordpressOptions = lines;
    // Without ^ or $ in these patterns, multiline matters only through the line ends firstMatch
    // sets, at which `.` stops.
    const Options drupalOptions = field == Field::name ? Options(caseless) : Options(lines);
    const Options joomlaOptions = field == Field::name ? Options(caseless) : Options(lines);

    if (const auto text = readFile(site.path + QStringLiteral("/wp-config.php")))
        if (auto found = firstMatch(patterns.wordpress, wordpressOptions, withoutPHPComments(*text)))
            return found;
    for (const QString& file : drupalSettingsFiles(site))
        if (const auto text = readFile(file))
            if (auto found = firstMatch(patterns.drupal, drupalOptions, withoutComments(*text)))
                return found;
    if (const auto text = readFile(site.path + QStringLiteral("/configuration.php")))
        if (auto found = firstMatch(patterns.joomla, joomlaOptions, withoutPHPComments(*text)))
            return found;
    for (const QString& file : envFiles(site))
        if (const auto text = readFile(file))
            if (auto found = firstMatch(patterns.dotenv, lines, withoutComments(*text)))
                return found;
    return std::nullopt;
}

// The name comes back as written in the file; DatabaseDump checks it as an identifier before using
// it.
std::optional<QString> DatabaseSniffer::getDatabaseName(const Domain& site) const
{
    return search(site, Field::name);
}

// The value may carry a port, as in `localhost:3306`, which DatabaseDump::isLocalHost splits off.
// Nothing means no file named a host.
std::optional<QString> DatabaseSniffer::detectDatabaseHost(const Domain& site) const
{
    return search(site, Field::host);
}

std::optional<QString> DatabaseSniffer::databaseFolder(const QString& name) const
{
    // The name comes from a project's files: it must not reach outside the data folder, nor be the folder itself.
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/'))
        return std::nullopt;
    return m_setting.mysqlDataPath() + u'/' + dataFolderName(name);
}

// Follows MySQL's folder naming: an ASCII character other than a letter, digit or underscore
// becomes @ and four hex digits, so `my-shop` gives `my@002dshop`.
QString DatabaseSniffer::dataFolderName(const QString& database)
{
    QString folder;
    for (const QChar character : database) {
        const char16_t code = character.unicode();
        const bool kept = code >= 0x80 || code == u'_' || (code >= u'0' && code <= u'9')
                          || (code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z');
        folder += kept ? QString(character) : QStringLiteral("@%1").arg(int(code), 4, 16, QLatin1Char('0'));
    }
    return folder;
}

std::optional<qint64> DatabaseSniffer::externalDatabaseBytes(const OffloadRecord& record)
{
    if (record.mode != OffloadMode::external || !record.database)
        return std::nullopt;
    const QString folder = record.serverDataDir() + u'/' + dataFolderName(*record.database);
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    return directoryBytes(folder);
}

QString DatabaseSniffer::getDatabaseSize(const Domain& site) const
{
    // Kept in a local so that the iterator found below stays valid.
    const auto records = m_setting.records();
    if (const auto record = records.constFind(site.name); record != records.constEnd()) {
        if (!record->database)
            return QStringLiteral("N/A");
        // Answered before the drive is looked at, so an archived site never shows as offline.
        if (record->mode == OffloadMode::archive)
            return QStringLiteral("Archived");
        if (!QFileInfo::exists(record->serverDataDir()))
            return QStringLiteral("Drive Offline");
        const auto bytes = externalDatabaseBytes(*record);
        return bytes ? formattedByteCount(*bytes) : QStringLiteral("DB Not Found");
    }
    const auto name = getDatabaseName(site);
    if (!name)
        return QStringLiteral("N/A");
    const auto folder = databaseFolder(*name);
    if (!folder || !QFileInfo(*folder).isDir())
        return QStringLiteral("DB Not Found");
    return formattedDirectorySize(*folder);
}

// Zero stands for no database name, no folder and an empty folder alike.
qint64 DatabaseSniffer::getDatabaseBytes(const Domain& site) const
{
    const auto info = databaseInfo(site);
    return info ? info->second : 0;
}

// Once a name is found the pair is returned, with 0 bytes when its folder cannot be measured.
// Offload records are not consulted.
std::optional<std::pair<QString, qint64>> DatabaseSniffer::databaseInfo(const Domain& site) const
{
    const auto name = getDatabaseName(site);
    if (!name)
        return std::nullopt;
    const auto folder = databaseFolder(*name);
    const qint64 bytes = folder ? directoryBytes(*folder).value_or(0) : 0;
    return std::pair(*name, bytes);
}
