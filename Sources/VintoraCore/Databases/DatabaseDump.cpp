#include "VintoraCore/Databases/DatabaseDump.h"

#include "VintoraCore/Support/AtomicFile.h"
#include "VintoraCore/Support/BusyTracker.h"
#include "VintoraCore/Support/ByteCount.h"
#include "VintoraCore/Support/Quoting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <chrono>
#include <exception>
#include <future>

namespace {

using Kind = DatabaseDump::DumpError::Kind;

QString describe(Kind kind, const QString& text)
{
    switch (kind) {
    case Kind::noDatabase:
        return QStringLiteral("No database found for ") + text + u'.';
    case Kind::notLive:
        return text
               + QStringLiteral(" is archived, so its database is not live. Restore it first (its dump is already on "
                                "the drive).");
    case Kind::driveNotMounted:
        return QStringLiteral("The drive is not connected: ") + text;
    case Kind::failed:
        return QStringLiteral("Dump failed: ") + text;
    }
    return text;
}

DatabaseDump::DumpError failed(const QString& detail)
{
    return {Kind::failed, detail};
}

// A dump program stopped early still leaves gzip a clean end of input; only its closing line tells a whole dump.
bool isClosingLine(const QString& line)
{
    return line.trimmed().startsWith(u"-- Dump completed");
}

QString invalidIdentifier(const QString& name)
{
    return u'\'' + name + QStringLiteral("' is not a valid MySQL identifier.");
}

} // namespace

DatabaseDump::DumpError::DumpError(Kind kind, const QString& text)
    : Error(describe(kind, text), kind == Kind::failed ? Written::unknown : Written::nothing)
    , m_kind(kind)
{
}

QString DatabaseDump::defaultLocalRoot()
{
    return QDir::homePath() + QStringLiteral("/Sites/db-dumps");
}

DatabaseDump::DatabaseDump(Setting setting)
    : m_setting(std::move(setting))
{
}

std::optional<OffloadRecord> DatabaseDump::record(const Domain& site) const
{
    const auto records = m_setting.surroundings.records();
    if (const auto found = records.constFind(site.name); found != records.constEnd())
        return *found;
    return std::nullopt;
}

QString DatabaseDump::label(const Domain& site) const
{
    if (const auto offloaded = record(site))
        return offloaded->groupName.value_or(site.name);
    if (m_setting.surroundings.membersToMove(site).size() >= 2)
        return m_setting.surroundings.projectName(site.path);
    return site.name;
}

QString DatabaseDump::localDirectory(const Domain& site) const
{
    return m_setting.localRoot + u'/' + label(site);
}

QString DatabaseDump::targetFolder(const Domain& site) const
{
    if (const auto offloaded = record(site); offloaded && offloaded->mode == OffloadMode::external)
        return offloaded->offloadPath + u'/' + driveFolderName;
    return localDirectory(site);
}

DatabaseDump::Target DatabaseDump::target(const Domain& site)
{
    if (const auto offloaded = record(site)) {
        if (offloaded->mode == OffloadMode::archive)
            throw DumpError(Kind::notLive, site.name);
        if (!offloaded->database || !offloaded->dbInstance)
            throw DumpError(Kind::noDatabase, site.name);
        if (!QFileInfo::exists(offloaded->offloadPath))
            throw DumpError(Kind::driveNotMounted, offloaded->offloadPath);
        m_setting.surroundings.requireNotHeld(offloaded->offloadPath);
        m_setting.drives->start(*offloaded->dbInstance, offloaded->serverDataDir(), false);
        return {*offloaded->database, *offloaded->dbInstance};
    }
    const auto name = m_setting.sniffer->getDatabaseName(site);
    if (!name)
        throw DumpError(Kind::noDatabase, site.name);
    if (!MySQLClient::isValidIdentifier(*name))
        throw failed(invalidIdentifier(*name));
    return {*name, std::nullopt};
}

void DatabaseDump::protectLocalRoot(const QString& folder) const
{
    if (!folder.startsWith(m_setting.localRoot))
        return;
    ignoringFailure("the dump itself is still made", [&] {
        if (!QDir().mkpath(m_setting.localRoot))
            throw Error(QStringLiteral("Could not create ") + m_setting.localRoot);
        const QString guard = m_setting.localRoot + QStringLiteral("/.htaccess");
        if (!QFileInfo::exists(guard))
            writeAtomically(guard, "Require all denied\n");
    });
}

QString DatabaseDump::partialName(const QString& file)
{
    const QFileInfo final(file);
    return final.path() + QStringLiteral("/.") + final.fileName() + QStringLiteral(".partial");
}

QString DatabaseDump::reserveDumpFile(const QString& folder, const QString& database) const
{
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Could not create the folder ") + folder, Error::Written::nothing);
    // Two dumps of one database within a second would share a name, and the later would overwrite the earlier: the
    // safety dump of an import, or the very file being imported. Creating the file it is written to claims the name.
    for (int attempt = 0;; ++attempt) {
        const QDateTime now = m_setting.clock->now();
        const QString file = folder + u'/' + database + u'_' + now.toString(QStringLiteral("yyyyMMdd_HHmmss"))
                             + QStringLiteral(".sql.gz");
        QFile claim(partialName(file));
        if (!QFileInfo::exists(file) && claim.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file;
        if ((QFileInfo::exists(file) || claim.exists()) && attempt < 10) {
            m_setting.clock->sleep(std::chrono::milliseconds(1000 - now.time().msec()));
            continue;
        }
        throw Error(QStringLiteral("Could not create ") + file + QStringLiteral(": ") + claim.errorString(),
                    Error::Written::nothing);
    }
}

void DatabaseDump::write(const QString& command, const QString& file) const
{
    if (!QDir().mkpath(QFileInfo(file).path()))
        throw Error(QStringLiteral("Could not create the folder ") + QFileInfo(file).path(), Error::Written::nothing);
    // The dump takes its name only once it is whole: a run cut off on the way leaves a hidden ".partial" file, which
    // nothing takes for a dump, never a short file under the name of a good one.
    const QString partial = partialName(file);
    const auto discard = [&](const QString& why) {
        QFile::remove(partial);
        return failed(why);
    };
    // The dump is checked in the stream it is written from: what tee writes to the file, gzip decompresses again,
    // testing it as `gzip -t` would, and tail keeps its last line. Reading the file back would only read the same
    // bytes again from memory. tee ends with a failure after a write to the file failed (BSD's as GNU's), which
    // fails the pipe.
    QString lastLine;
    try {
        lastLine =
            m_setting.runner->run(QStringLiteral("set -o pipefail; ") + command + QStringLiteral(" | gzip | tee ")
                                  + shellQuoted(partial) + QStringLiteral(" | gzip -dc | tail -n 1"));
    } catch (const Error& failure) {
        throw discard(failure.message());
    }
    // tail gives at least a line break for any content, and nothing for none.
    if (lastLine.isEmpty())
        throw discard(QStringLiteral("The dump file is empty."));
    if (!isClosingLine(lastLine))
        throw discard(QStringLiteral("The dump file is cut short."));
    if (!QFile::rename(partial, file))
        throw discard(QStringLiteral("Could not name the dump ") + file);
}

bool DatabaseDump::isWhole(const QString& file) const
{
    // One pass reads both: gzip checks the whole stream as it decompresses it, as `gzip -t` would, and fails the pipe
    // on a damaged one.
    try {
        return isClosingLine(m_setting.runner->run(QStringLiteral("set -o pipefail; gzip -dc ") + shellQuoted(file)
                                                   + QStringLiteral(" | tail -n 1")));
    } catch (const Error&) {
        return false;
    }
}

bool DatabaseDump::decompressesToAnything(const QString& file) const
{
    // gzip of nothing is 20 bytes and passes `gzip -t`: only the content tells an empty dump.
    try {
        return m_setting.runner
                   ->run(QStringLiteral("gzip -dc ") + shellQuoted(file)
                         + QStringLiteral(" 2>/dev/null | head -c 1 | wc -c"))
                   .trimmed()
               == u"1";
    } catch (const Error&) {
        return false;
    }
}

bool DatabaseDump::isCompressedNothing(const QString& file) const
{
    if (decompressesToAnything(file))
        return false;
    try {
        m_setting.runner->run(QStringLiteral("gzip -t ") + shellQuoted(file));
        return true;
    } catch (const Error&) {
        return false; // not gzip at all: its load fails, and the database is put back
    }
}

QString DatabaseDump::dump(const Domain& site)
{
    return BusyTracker::shared().run(QStringLiteral("Dump"), [&] {
        const Target where = target(site);
        const QString command = m_setting.client->dumpCommand(where.database, where.instance);
        const QString folder = targetFolder(site);
        protectLocalRoot(folder);
        const QString file = reserveDumpFile(folder, where.database);
        write(command, file);
        return file;
    });
}

QString DatabaseDump::dumpAndDrop(const Domain& site, const QString& database)
{
    return BusyTracker::shared().run(QStringLiteral("Dump"), [&] {
        if (!MySQLClient::isValidIdentifier(database))
            throw failed(invalidIdentifier(database));
        const QString folder = localDirectory(site);
        protectLocalRoot(folder);
        const QString command = m_setting.client->dumpCommand(database);
        const QString file = reserveDumpFile(folder, database);
        write(command, file);
        m_setting.client->dropDatabase(database);
        return file;
    });
}

DatabaseDump::RunResult DatabaseDump::dumpAll(const QList<Domain>& sites,
                                              const std::function<void(const QString&)>& progress)
{
    return BusyTracker::shared().run(QStringLiteral("Dump all"), [&] {
        const QString folder = m_setting.localRoot + QStringLiteral("/all-")
                               + m_setting.clock->now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
        protectLocalRoot(folder);
        QMap<QString, QString> dumped;
        QList<Outcome> outcomes;
        for (qsizetype index = 0; index < sites.size(); ++index) {
            const Domain& site = sites[index];
            progress(QStringLiteral("Dumping %1 (%2/%3)").arg(site.name).arg(index + 1).arg(sites.size())
                     + QChar(0x2026));
            Outcome outcome{.site = site.name};
            try {
                const Target where = target(site);
                const QString command = m_setting.client->dumpCommand(where.database, where.instance);
                if (const auto earlier = dumped.constFind(command); earlier != dumped.constEnd()) {
                    outcome.database = where.database;
                    outcome.file = *earlier;
                    outcome.note = QStringLiteral("shares a database dumped above");
                    outcomes.append(outcome);
                    continue;
                }
                QString file = folder + u'/' + where.database + QStringLiteral(".sql.gz");
                if (QFileInfo::exists(file))
                    file = folder + u'/' + where.database + u'_' + site.name + QStringLiteral(".sql.gz");
                write(command, file);
                dumped.insert(command, file);
                outcome.database = where.database;
                outcome.file = file;
            } catch (const DumpError& failure) {
                outcome.note = failure.kind() == Kind::noDatabase ? QStringLiteral("no database") : failure.message();
                outcome.failed = failure.kind() == Kind::failed;
            } catch (const Error& failure) {
                outcome.note = failure.message();
                outcome.failed = true;
            }
            outcomes.append(outcome);
        }
        // A failed dump removes its file, and a run that wrote none leaves no empty folder to look like a backup.
        if (dumped.isEmpty())
            QDir().rmdir(folder);
        return RunResult{folder, outcomes};
    });
}

std::optional<QString> DatabaseDump::foreignDatabase(const QString& file, const QString& database) const
{
    const bool compressed = QFileInfo(file).suffix().compare(u"gz", Qt::CaseInsensitive) == 0;
    // The file streams through grep, whatever its size; one that does not decompress fails its load later.
    const QString lines =
        m_setting.runner->run((compressed ? QStringLiteral("gzip -dc ") : QStringLiteral("cat ")) + shellQuoted(file)
                              + QStringLiteral(" 2>/dev/null | grep -a -i -E '^[[:space:]]*USE[[:space:]]' || true"));
    static const QRegularExpression use(QStringLiteral(R"(^\s*USE\s+(?:`((?:[^`]|``)+)`|([^\s;]+))\s*;?)"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (const QString& line : lines.split(u'\n', Qt::SkipEmptyParts)) {
        const auto match = use.match(line);
        if (!match.hasMatch())
            continue;
        const QString named = match.capturedStart(1) >= 0
                                  ? match.captured(1).replace(QStringLiteral("``"), QStringLiteral("`"))
                                  : match.captured(2);
        if (named != database)
            return named;
    }
    return std::nullopt;
}

std::optional<QString> DatabaseDump::importDump(const Domain& site, const QString& file)
{
    return BusyTracker::shared().run(QStringLiteral("Import"), [&]() -> std::optional<QString> {
        if (fileByteSize(file) < 1)
            throw failed(QFileInfo(file).fileName() + QStringLiteral(" is missing or empty."));
        const QString extension = QFileInfo(file).suffix().toLower();
        if (extension != u"sql" && extension != u"gz")
            throw failed(QStringLiteral("Choose a .sql or .sql.gz file."));
        // Loading a compressed file of nothing would leave the database empty and call that a success.
        if (extension == u"gz" && isCompressedNothing(file))
            throw failed(QFileInfo(file).fileName() + QStringLiteral(" is missing or empty."));

        const Target where = target(site);
        if (isSystemDatabase(where.database))
            throw failed(u'\'' + where.database + QStringLiteral("' is one of the database server's own databases."));
        // A dump made with --databases loads into the database it names, of which no safety dump is made. The file
        // is read for such a USE while what it replaces is dumped, as both only read. Its refusal still comes before
        // anything changes and before whatever the dump ran into, and a dump made for an import that goes no
        // further stands for nothing, so it goes again.
        auto scan = std::async(std::launch::async, [&] { return foreignDatabase(file, where.database); });

        // Names, while a load runs, the dump of what it replaces: after a run cut off in its load, the database
        // holds part of a file, and what it replaced is that dump, not a dump of what is there now.
        const QString pending = targetFolder(site) + QStringLiteral("/.importing-") + where.database;
        std::optional<QString> safety;
        std::exception_ptr dumpFailure;
        QFile marker(pending);
        const std::optional<QString> earlier =
            marker.open(QIODevice::ReadOnly) ? std::optional(QString::fromUtf8(marker.readAll())) : std::nullopt;
        try {
            if (earlier && !earlier->isEmpty() && isWhole(*earlier))
                safety = earlier;
            else if ((!earlier || !earlier->isEmpty())
                     && m_setting.client->databaseExists(where.database, where.instance))
                safety = dump(site);
        } catch (const Error&) {
            dumpFailure = std::current_exception();
        }
        auto takeBack = qScopeGuard([&] {
            if (safety && safety != earlier)
                QFile::remove(*safety);
            QDir().rmdir(QFileInfo(pending).path());
        });
        if (const auto other = scan.get())
            throw failed(QStringLiteral("This file loads into the database '") + *other + QStringLiteral("', not '")
                         + where.database + QStringLiteral("'. Nothing was changed."));
        takeBack.dismiss();
        if (dumpFailure)
            std::rethrow_exception(dumpFailure);

        protectLocalRoot(QFileInfo(pending).path());
        QDir().mkpath(QFileInfo(pending).path());
        writeAtomically(pending, safety.value_or(QString()).toUtf8());
        const auto settled = [&] { QFile::remove(pending); };

        try {
            m_setting.client->dropDatabase(where.database, where.instance);
            m_setting.client->importDump(where.database, file, where.instance);
            settled();
            return safety;
        } catch (const Error& load) {
            ignoringFailure("the database is loaded again next",
                            [&] { m_setting.client->dropDatabase(where.database, where.instance); });
            if (!safety) {
                settled();
                throw failed(load.message());
            }
            try {
                m_setting.client->importDump(where.database, *safety, where.instance);
            } catch (const Error&) {
                throw failed(load.message() + QStringLiteral("\nPrevious database is in ") + *safety);
            }
            settled();
            throw failed(QStringLiteral("Import failed, previous database restored: ") + load.message());
        }
    });
}

bool DatabaseDump::isSystemDatabase(const QString& name)
{
    static const QStringList own{QStringLiteral("mysql"), QStringLiteral("sys"), QStringLiteral("information_schema"),
                                 QStringLiteral("performance_schema")};
    return own.contains(name, Qt::CaseInsensitive);
}

bool DatabaseDump::isLocalHost(const QString& host)
{
    if (host.isEmpty() || host == u"::1")
        return true;
    const QStringList pieces = host.toLower().split(u':', Qt::SkipEmptyParts);
    const QString first = pieces.value(0);
    return first == u"localhost" || first == u"127.0.0.1";
}

std::optional<QString> DatabaseDump::removableDatabase(const Domain& site, const QList<Domain>& among)
{
    if (record(site))
        return std::nullopt;
    const auto name = m_setting.sniffer->getDatabaseName(site);
    if (!name || !MySQLClient::isValidIdentifier(*name) || isSystemDatabase(*name))
        return std::nullopt;
    if (const auto host = m_setting.sniffer->detectDatabaseHost(site); host && !isLocalHost(*host))
        return std::nullopt;
    for (const Domain& other : among) {
        if (other.name == site.name)
            continue;
        if (other.path == site.path)
            return std::nullopt;
        // On a Mac's usual volume Shop and shop are one database.
        if (const auto theirs = m_setting.sniffer->getDatabaseName(other);
            theirs && theirs->compare(*name, Qt::CaseInsensitive) == 0)
            return std::nullopt;
    }
    try {
        if (!m_setting.client->databaseExists(*name))
            return std::nullopt;
    } catch (const Error&) {
        return std::nullopt; // a database we cannot see is not one to drop
    }
    return name;
}

void DatabaseDump::moveContents(const QString& source, const QString& destination) const
{
    const QDir from(source);
    if (!from.exists())
        return;
    const QStringList entries = from.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (entries.isEmpty()) {
        QDir().rmdir(source);
        return;
    }
    QDir().mkpath(destination);
    for (const QString& entry : entries) {
        QString target = destination + u'/' + entry;
        for (int number = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++number)
            target = destination + u'/' + QString::number(number) + u'-' + entry;
        QDir().rename(source + u'/' + entry, target);
    }
    if (from.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
        QDir().rmdir(source);
}

void DatabaseDump::restoreDriveDumps(const QString& source, const QString& label) const
{
    const QString destination = m_setting.localRoot + u'/' + label;
    const QDir from(source);
    if (from.exists()
        && !from.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
        protectLocalRoot(destination);
    moveContents(source, destination);
}
