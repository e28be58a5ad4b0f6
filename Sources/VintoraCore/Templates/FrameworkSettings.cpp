/*
 * Points a newly installed project at the local MySQL socket and the mail catcher, in the form its
 * framework reads. framework() reduces a scaffold to one enum value and writeDatabaseConfig()
 * switches on it: env-based frameworks go through setEnvValues(), Drupal gets a settings.php built
 * from its default one, WordPress a file made by the wp command, and Joomla only advice. The
 * report and the undo ledger are passed along by reference, and an undo is added only once the
 * file it removes is known to be new. mailSettings() writes nothing; its file and pairs fit
 * setEnvValues().
 */
#include "VintoraCore/Templates/FrameworkSettings.h"

#include "VintoraCore/Platform/Descriptor.h"
#include "VintoraCore/Support/Quoting.h"
#include "VintoraCore/Templates/ProjectFiles.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FrameworkSettings {
namespace {

const QString socketPath = QStringLiteral("/tmp/mysql.sock");

QString reason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

[[noreturn]] void fail(const QString& what, int code)
{
    throw StepError(what + QStringLiteral(": ") + reason(code));
}

QString envLine(const QString& key, const QString& value)
{
    // An empty value needs no quotes either, so an empty password gives DB_PASSWORD= with nothing
    // after it. A space, "#" or "$" sends the value on to the quoted form.
    if (SiteTemplate::matches(value, QStringLiteral("^[A-Za-z0-9_./:@-]*$")))
        return key + u'=' + value;
    QString escaped = value;
    // Backslashes go first; done later, they would double the ones put before quotes and dollar
    // signs. The value a"b$c becomes "a\"b\$c".
    escaped.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'"', QStringLiteral("\\\""))
        .replace(u'$', QStringLiteral("\\$"));
    return key + QStringLiteral("=\"") + escaped + u'"';
}

QStringView withoutLeadingBlanks(QStringView text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.sliced(1);
    return text;
}

// Whether the line sets `key`, or would once its one "#" is taken away.
bool setsKey(const QString& line, const QString& key)
{
    // Blanks may stand before and after the "#", so "  # DB_HOST=x" counts for DB_HOST, but "##
    // DB_HOST=x" does not.
    QStringView rest = withoutLeadingBlanks(line);
    if (rest.startsWith(u'#'))
        rest = withoutLeadingBlanks(rest.sliced(1));
    // The equals sign is part of the prefix, which keeps DB_HOST from matching DB_HOST_READ=x.
    return rest.startsWith(QString(key + u'='));
}

// Reads from the current position to the end, so it gives the whole file only on a descriptor
// nothing has been read from yet.
QByteArray readAll(int file, const QString& name)
{
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            fail("Could not read " + name, errno);
        if (count == 0)
            return bytes;
        bytes.append(buffer, count);
    }
}

void writeAll(int file, const QByteArray& bytes, const QString& name)
{
    // Cutting the file leaves the offset where readAll() stopped. Without the seek, a file of 300
    // bytes would be rewritten from offset 300, with 300 zero bytes before the text.
    if (::ftruncate(file, 0) != 0 || ::lseek(file, 0, SEEK_SET) != 0)
        fail("Could not write " + name, errno);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t count = ::write(file, bytes.constData() + done, size_t(bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            fail("Could not write " + name, errno);
        done += count;
    }
}

// A value quoted for PHP: backslashes doubled, then single quotes escaped, between single quotes.
QString phpQuoted(QString value)
{
    // In the other order the backslash put before a quote would itself be doubled, and the string
    // would end early. O'Neil becomes 'O\'Neil'.
    value.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}

// Letters, marks and digits of any script and "-._~" stay; every other character becomes its UTF-8 bytes as %XX.
QString percentEncoded(const QString& text)
{
    QString encoded;
    for (const char32_t scalar : text.toUcs4()) {
        const auto category = QChar::category(scalar);
        const bool kept = scalar == U'-' || scalar == U'.' || scalar == U'_' || scalar == U'~'
                          || (category >= QChar::Mark_NonSpacing && category <= QChar::Number_Other)
                          || (category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other);
        const QString character = QString::fromUcs4(&scalar, 1);
        if (kept) {
            encoded += character;
            continue;
        }
        // One character can give several groups: "@" becomes %40, while the euro sign, a currency
        // symbol and so not kept, becomes %E2%82%AC.
        for (const char byte : character.toUtf8())
            encoded += QStringLiteral("%%1").arg(uchar(byte), 2, 16, QChar(u'0')).toUpper();
    }
    return encoded;
}

// Leaves an existing settings.php alone. Each early return adds a note with the values to type
// into the installer, so the user has them even when nothing was written.
void writeDrupalSettings(const QString& database, const QString& user, const QString& root, const QString& docroot,
                         TemplateReport& report, QList<Undo>& ledger)
{
    // The docroot "web" gives web/sites/default; an empty one gives sites/default, without a
    // leading slash.
    const QString folder = (docroot.isEmpty() ? QString() : docroot + u'/') + QStringLiteral("sites/default");
    const QString settings = folder + QStringLiteral("/settings.php");
    const QString defaults = folder + QStringLiteral("/default.settings.php");
    const QString instruction = "In the Drupal installer use database " + database + ", user " + user
                                + ", an empty password and socket " + socketPath + " (Advanced options).";
    // A link counts as present too, even one that leads nowhere, since lstat looks at the link
    // itself.
    if (ProjectFiles::lstatMode(root + u'/' + settings)) {
        report.skipped << "file " + settings + " (already there)";
        report.notes << instruction;
        return;
    }
    const auto template_ = ProjectFiles::readRegularFile(root, defaults);
    if (!template_) {
        report.notes << defaults + " is missing, so settings.php was not written. " + instruction;
        return;
    }
    QString contents = *template_;
    if (!contents.endsWith(u'\n'))
        contents += u'\n';
    contents += "\n$databases['default']['default'] = [\n  'driver' => 'mysql',\n  'database' => " + phpQuoted(database)
                + ",\n  'username' => " + phpQuoted(user)
                + ",\n  'password' => '',\n  'host' => 'localhost',\n  'unix_socket' => " + phpQuoted(socketPath)
                + ",\n  'prefix' => '',\n];\n";
    // The check above cannot rule out a file made since then. Exclusive creation settles it: an
    // empty result means the name was taken, and that file stays as it is.
    const auto created = ProjectFiles::createFileExclusively(root, settings, contents);
    if (!created) {
        report.skipped << "file " + settings + " (appeared meanwhile)";
        report.notes << instruction;
        return;
    }
    const QString entry = "file " + settings;
    report.created << entry;
    // The closure has its own copy of the record, whose identity holds the file open, so the undo
    // can tell this file from a later one of the same name.
    ledger.append({entry, entry, [root, file = *created] { ProjectFiles::removeCreated(root, file); }});
}

void writeWordPressConfig(const QString& database, const QString& user, const QString& root, TemplateReport& report,
                          QList<Undo>& ledger, CommandRunning& runner)
{
    const QString name = QStringLiteral("wp-config.php");
    const QString path = root + u'/' + name;
    // Asked before the command runs; afterwards a file that was there already would look new, and
    // the undo would delete it.
    const bool existedBefore = ProjectFiles::lstatMode(path).has_value();
    // The command is one string, so each value is quoted for the shell. The host becomes
    // localhost:/tmp/mysql.sock, the form in which WordPress takes a socket.
    runner.run("wp config create --dbname=" + shellQuoted(database) + " --dbuser=" + shellQuoted(user) + " --dbhost="
               + shellQuoted(QStringLiteral("localhost:") + socketPath) + " --skip-check --path=" + shellQuoted(root));
    if (existedBefore)
        return;
    // Non-blocking, so that a FIFO under this name cannot stall the open. Anything but a regular
    // file is turned away below, and no undo is recorded for it.
    Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status{};
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    const ProjectFiles::Identity made = ProjectFiles::heldIdentity(std::move(file));
    const QString entry = "file " + name;
    report.created << entry;
    ledger.append(
        {entry, entry, [root, name, made] {
             Descriptor folder(
                 ::open(QFile::encodeName(root).constData(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
             struct stat now{};
             // A file that is gone or was replaced ends the undo quietly; only failing to remove
             // the very file that was made is an error.
             if (!folder || ::fstatat(folder.get(), QFile::encodeName(name).constData(), &now, AT_SYMLINK_NOFOLLOW) != 0
                 || !S_ISREG(now.st_mode) || !(ProjectFiles::Identity{now.st_dev, now.st_ino, {}} == made))
                 return;
             if (::unlinkat(folder.get(), QFile::encodeName(name).constData(), 0) != 0)
                 fail(QStringLiteral("Could not remove wp-config.php"), errno);
         }});
}

} // namespace

Framework framework(const Scaffold& scaffold)
{
    // Only composerCreateProject leaves the switch, as that kind does not say what is installed;
    // the package name then decides. A package not listed gives other, for which no settings are
    // written.
    switch (scaffold.kind) {
    case Scaffold::Kind::wordPress:
        return Framework::wordPress;
    case Scaffold::Kind::drupal:
        return Framework::drupal;
    case Scaffold::Kind::joomla:
        return Framework::joomla;
    case Scaffold::Kind::none:
        return Framework::other;
    case Scaffold::Kind::composerCreateProject:
        break;
    }
    const QString& package = scaffold.package;
    if (package == u"laravel/laravel")
        return Framework::laravel;
    if (package == u"drupal/recommended-project" || package == u"drupal/cms")
        return Framework::drupal;
    if (package == u"symfony/skeleton")
        return Framework::symfony;
    if (package == u"codeigniter4/appstarter")
        return Framework::codeIgniter;
    return Framework::other;
}

void setEnvValues(const QString& root, const QString& file, const Pairs& pairs)
{
    Descriptor folder(::open(QFile::encodeName(root).constData(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        fail("Could not open " + root, errno);
    const QByteArray name = QFile::encodeName(file);
    Descriptor env(::openat(folder.get(), name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    // Creation is tried only after a plain open found nothing, and with O_EXCL: if the file
    // appears between the two calls, this fails and overwrites nothing.
    if (!env && errno == ENOENT)
        env = Descriptor(
            ::openat(folder.get(), name.constData(), O_RDWR | O_NOFOLLOW | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!env)
        fail("Could not open " + file, errno);
    struct stat status{};
    if (::fstat(env.get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw StepError(file + " is not a regular file");

    const QString text = QString::fromUtf8(readAll(env.get(), file));
    // Splitting "A=1\n" gives "A=1" and an empty piece, which is dropped so that new keys do not
    // land after a blank line. The write at the end puts one newline back.
    QStringList lines = text.isEmpty() ? QStringList() : text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // The pairs work on the same list in turn, so a key given twice ends with its later value, in
    // the line the first one took.
    for (const auto& [key, value] : pairs) {
        const QString line = envLine(key, value);
        const auto found =
            std::find_if(lines.begin(), lines.end(), [&](const QString& each) { return setsKey(each, key); });
        if (found != lines.end())
            *found = line;
        else
            lines << line;
    }
    writeAll(env.get(), (lines.join(u'\n') + u'\n').toUtf8(), file);
}

void writeDatabaseConfig(Framework framework, const QString& database, const QString& user, const QString& root,
                         const QString& docroot, TemplateReport& report, QList<Undo>& ledger, CommandRunning& runner)
{
    switch (framework) {
    case Framework::laravel:
        setEnvValues(root, QStringLiteral(".env"),
                     {{"DB_CONNECTION", "mysql"},
                      {"DB_SOCKET", socketPath},
                      {"DB_DATABASE", database},
                      {"DB_USERNAME", user},
                      {"DB_PASSWORD", ""}});
        report.created << QStringLiteral(".env database settings");
        report.notes << QStringLiteral("Composer set the app up against SQLite. Run `php artisan migrate` in the site "
                                       "folder now that .env points at MySQL.");
        return;
    case Framework::symfony:
        // User and database are percent-encoded because an "@" or "/" in them would shift the
        // parts of the URL. The "?" makes envLine() put the value in double quotes.
        setEnvValues(root, QStringLiteral(".env.local"),
                     {{"DATABASE_URL", "mysql://" + percentEncoded(user) + "@localhost/" + percentEncoded(database)
                                           + "?unix_socket=" + socketPath}});
        report.created << QStringLiteral(".env.local database settings");
        report.notes << QStringLiteral("The Symfony skeleton has no database layer yet. Run `composer require "
                                       "symfony/orm-pack` in the site folder to use DATABASE_URL.");
        return;
    case Framework::codeIgniter:
        setEnvValues(root, QStringLiteral(".env"),
                     {{"CI_ENVIRONMENT", "development"},
                      {"database.default.hostname", "localhost"},
                      {"database.default.database", database},
                      {"database.default.username", user},
                      {"database.default.password", ""},
                      {"database.default.DBDriver", "MySQLi"}});
        report.created << QStringLiteral(".env database settings");
        return;
    case Framework::drupal:
        return writeDrupalSettings(database, user, root, docroot, report, ledger);
    case Framework::joomla:
        report.notes
            << "In the Joomla installer use database " + database + ", user " + user
                   + ", host localhost and the password the installer asks for (the local server accepts any).";
        return;
    case Framework::other:
        return;
    case Framework::wordPress:
        return writeWordPressConfig(database, user, root, report, ledger, runner);
    }
}

std::optional<MailSettings> mailSettings(Framework framework)
{
    switch (framework) {
    case Framework::laravel:
        return MailSettings{".env",
                            {{"MAIL_MAILER", "smtp"}, {"MAIL_HOST", "127.0.0.1"}, {"MAIL_PORT", "1025"}},
                            ".env mail settings (Mailpit)"};
    case Framework::symfony:
        return MailSettings{
            ".env.local", {{"MAILER_DSN", "smtp://127.0.0.1:1025"}}, ".env.local mail settings (Mailpit)"};
    case Framework::codeIgniter:
        return MailSettings{".env",
                            {{"email.protocol", "smtp"}, {"email.SMTPHost", "127.0.0.1"}, {"email.SMTPPort", "1025"}},
                            ".env mail settings (Mailpit)"};
    default:
        return std::nullopt;
    }
}

// Also gives nothing when the version is not in the catalog. The result is a copy, so it does not
// depend on the catalog's lifetime.
std::optional<PHPVersion> phpFormula(const QList<PlannedChange>& changes, const QList<PHPVersion>& catalog)
{
    const auto environment = std::find_if(changes.begin(), changes.end(), [](const PlannedChange& change) {
        return change.kind == PlannedChange::Kind::setEnvironment;
    });
    if (environment == changes.end())
        return std::nullopt;
    const auto entry = std::find_if(catalog.begin(), catalog.end(), [&](const PHPVersion& each) {
        return each.version == environment->environment.phpVersion;
    });
    return entry == catalog.end() ? std::nullopt : std::optional(*entry);
}

} // namespace FrameworkSettings
