#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

// Apache's configuration as far as Vintora needs to read it: the main file plus what its Include and
// IncludeOptional lines pull in, read line by line with a few fixed rules, without running Apache. Keywords are
// compared without case, values exactly; words are separated by blanks and tabs.
namespace ApacheBaseConfig {

// How included files are found and read: the real file system, or a map for tests and previews.
struct IncludedFiles {
    // A file's text (UTF-8, else Latin-1), or nothing when it cannot be had.
    std::function<std::optional<QString>(const QString& path)> read;
    // The paths that an include target stands for: the path itself when it is no pattern, else its matches.
    std::function<QStringList(const QString& pattern)> expand;

    static IncludedFiles live();
    static IncludedFiles none();
    // Patterns match the keys of `files` the way Apache's wildcards do, never across a "/"; in ascending order.
    static IncludedFiles inMemory(QMap<QString, QString> files);
};

// The fences of the several-accounts block that wires httpd.conf to the live folder.
inline const QString accountsBegin = QStringLiteral("# VINTORA ACCOUNTS BEGIN");
inline const QString accountsEnd = QStringLiteral("# VINTORA ACCOUNTS END");
// The sites file of the several-accounts live folder, which root installs for the account whose sites are live.
inline const QString liveVhostsPath = QStringLiteral("/Library/Application Support/Vintora/apache/vhosts.conf");
// The modules that the sites' virtual hosts use: TLS, its session cache, and rewriting.
inline const QStringList requiredModules{QStringLiteral("ssl_module"), QStringLiteral("socache_shmcb_module"),
                                         QStringLiteral("rewrite_module")};

QStringList words(QStringView line);
// The ports that a <VirtualHost ...> line names: the text after the last ":" of each address that has one.
QStringList vhostPorts(const QString& line);
// The target of an Include or IncludeOptional line, quoted (with blanks) or as its first word.
std::optional<QString> includeTarget(const QString& line);
// The value of the last line that sets `name`, quotes removed, cut at the first blank.
std::optional<QString> directive(const QString& name, const QStringList& lines);
// The folders that relative include targets are resolved against: ServerRoot, then Homebrew's etc/httpd and
// opt/httpd.
QStringList roots(const QStringList& lines, const std::optional<QString>& prefix);
QStringList candidates(const QString& path, const QStringList& roots);
// The main lines, then each included file's lines followed by what it includes in turn, three levels deep. Each
// file is read once, which also ends include cycles.
QStringList effectiveLines(const QStringList& lines, const std::optional<QString>& prefix, const IncludedFiles& files);
// Walks the files that the include lines of `lines` reach, depth first and three levels deep, calling `visit` with
// each file's path and lines before going into what it includes. A path in `visited` is passed over, and every path
// reached is added to it, so each file is read once.
void walkIncludes(const QStringList& lines, const QStringList& roots, const IncludedFiles& files,
                  QSet<QString>& visited,
                  const std::function<void(const QString& path, const QStringList& lines)>& visit);
// Each of `requiredModules` that no LoadModule line names.
QStringList missingModules(const QStringList& lines);
std::optional<QString> listenPort(const QString& line);
// Whether some include line names `path`, exactly or through a wildcard. Reads nothing.
bool hasInclude(const QStringList& lines, const QStringList& roots, const QString& path);
// `text` with the lines that include the live vhosts file left empty, so that every other line keeps its number.
QString withoutLiveVhosts(const QString& text);
bool isGlob(const QString& text);

// The file's text when it is valid UTF-8; nothing when it is missing, unreadable or in another encoding. The edits
// of httpd.conf write UTF-8, so they take only a file they can write back unchanged.
std::optional<QString> readUtf8(const QString& path);

} // namespace ApacheBaseConfig
