#pragma once

#include "VintoraCore/Databases/DatabaseSniffer.h"
#include "VintoraCore/Databases/ExternalDatabase.h"
#include "VintoraCore/Databases/MySQLClient.h"
#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/OffloadRecord.h"
#include "VintoraCore/Support/Clock.h"
#include "VintoraCore/Support/CommandRunning.h"
#include "VintoraCore/Support/Error.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// Keeps a site's database safe on disk as gzip-compressed SQL: one dump, a dump that is tested before the database
// is dropped with its site, a dump of every site into one folder, and the import of a dump file that first dumps
// what it replaces and puts it back when the load fails. Dumps go to ~/Sites/db-dumps/<label>/, guarded by an
// .htaccess that denies all access, or for a site served from a drive to its offload folder's "database-dumps".
//
// No dump passes through memory: the dump program streams through gzip into the file. Every operation blocks.
class DatabaseDump {
public:
    class DumpError : public Error {
    public:
        enum class Kind { noDatabase, notLive, driveNotMounted, failed };
        DumpError(Kind kind, const QString& text);
        Kind kind() const noexcept { return m_kind; }

    private:
        Kind m_kind;
    };

    // One site of a dump of every site.
    struct Outcome {
        QUuid id = QUuid::createUuid();
        QString site;
        std::optional<QString> database;
        std::optional<QString> file;
        // "shares a database dumped above", "no database", or why the site was not dumped.
        std::optional<QString> note;
        // The dump failed, as opposed to a site that has nothing to dump or whose database is away.
        bool failed = false;
    };

    struct RunResult {
        QString folder;
        QList<Outcome> outcomes;
    };

    // What the service asks of the site list, the offload engine and the folder-rename journal.
    struct Surroundings {
        std::function<QMap<QString, OffloadRecord>()> records;
        // The sites that move together with this one when it is offloaded, itself included.
        std::function<QList<Domain>(const Domain&)> membersToMove;
        // The name of the project folder of a document root.
        std::function<QString(const QString& documentRoot)> projectName;
        // Throws while an unfinished folder rename holds `path`.
        std::function<void(const QString& path)> requireNotHeld;
    };

    struct Setting {
        QString localRoot;
        CommandRunning* runner = nullptr;
        MySQLClient* client = nullptr;
        ExternalDatabase* drives = nullptr;
        const DatabaseSniffer* sniffer = nullptr;
        Clock* clock = &Clock::system();
        Surroundings surroundings;
    };

    static QString defaultLocalRoot();
    static inline const QString driveFolderName = QStringLiteral("database-dumps");

    explicit DatabaseDump(Setting setting);

    const QString& localRoot() const { return m_setting.localRoot; }
    QString label(const Domain& site) const;
    QString localDirectory(const Domain& site) const;
    QString targetFolder(const Domain& site) const;

    // The new dump file.
    QString dump(const Domain& site);
    // Dumps into the local folder, tests the dump and drops the database; the dump file.
    QString dumpAndDrop(const Domain& site, const QString& database);
    // Never throws: each site's failure is its outcome. `progress` gets "Dumping <site> (k/n)…" before each site.
    RunResult dumpAll(const QList<Domain>& sites, const std::function<void(const QString&)>& progress);
    // Replaces the site's database by the file's content; the safety dump of what it replaced, when there was one.
    std::optional<QString> importDump(const Domain& site, const QString& file);

    // The site's database when it may go with the site: local, present, and used by no other site.
    std::optional<QString> removableDatabase(const Domain& site, const QList<Domain>& among);
    static bool isLocalHost(const QString& host);
    // The server's own databases, which no site's files may make us drop or replace.
    static bool isSystemDatabase(const QString& name);

    // Moves every entry of `source` into `destination`, numbering names that are taken; never throws.
    void moveContents(const QString& source, const QString& destination) const;
    void restoreDriveDumps(const QString& source, const QString& label) const;

    // The databases other than `database` that the file selects with a USE statement, in file order.
    std::optional<QString> foreignDatabase(const QString& file, const QString& database) const;

private:
    struct Target {
        QString database;
        MySQLClient::Instance instance;
    };

    Target target(const Domain& site);
    // Runs the dump command through gzip into the file's partial name, checking the stream as it is written, and gives
    // it the file's name once it is whole; removes the partial file and throws when the dump failed, could not be
    // written, holds nothing or is cut short.
    void write(const QString& command, const QString& file) const;
    // The hidden name in the same folder that a dump is written under until it is whole.
    static QString partialName(const QString& file);
    // A gzip file that tests good and whose content ends with the dump program's closing line.
    bool isWhole(const QString& file) const;
    // Whether the gzip file gives at least one byte; a file that is no gzip file gives none.
    bool decompressesToAnything(const QString& file) const;
    // A whole gzip file whose content is empty.
    bool isCompressedNothing(const QString& file) const;
    // Reserves "<folder>/<database>_<stamp>.sql.gz" by creating its partial file, waiting for the next second when
    // either is taken.
    QString reserveDumpFile(const QString& folder, const QString& database) const;
    void protectLocalRoot(const QString& folder) const;
    std::optional<OffloadRecord> record(const Domain& site) const;

    Setting m_setting;
};
