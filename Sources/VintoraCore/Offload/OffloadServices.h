#pragma once

#include "VintoraCore/Offload/OffloadTransfer.h"
#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Support/Clock.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

// The databases as the offload and the restore see them: what a site's files name, and the servers they live on.
// An instance is none for the Mac's own server, or the id of a drive database server.
class OffloadDatabases {
public:
    using Instance = std::optional<QString>;

    virtual ~OffloadDatabases() = default;

    virtual std::optional<QString> databaseName(const Domain& site) = 0;
    // The host as the site's configuration writes it.
    virtual std::optional<QString> databaseHost(const Domain& site) = 0;
    // The size of the site's database on the Mac's server; 0 when it has none.
    virtual qint64 databaseBytes(const Domain& site) = 0;

    // The command that dumps `name` from the Mac's server to standard output.
    virtual QString dumpCommand(const QString& name) = 0;
    // The id of the drive server of a destination folder, made when it has none.
    virtual QString driveServerID(const QString& destination) = 0;
    // Sets the drive server's data folder up when it is new and starts it, unless a crash on its last start holds it.
    virtual void startDriveServer(const QString& id, const QString& dataDir) = 0;
    // Starts the drive server of an existing data folder, unless a crash on its last start holds it.
    virtual void resumeDriveServer(const QString& id, const QString& dataDir) = 0;
    // Stops the drive server and removes its launch agent; never throws.
    virtual void retireDriveServer(const QString& id) = 0;

    virtual bool databaseExists(const QString& name, const Instance& instance) = 0;
    virtual qint64 tableCount(const QString& name, const Instance& instance) = 0;
    // Every table's `CHECKSUM TABLE … EXTENDED`, by table name.
    virtual QMap<QString, QString> tableChecksums(const QString& name, const Instance& instance) = 0;
    virtual void importDump(const QString& name, const QString& file, const Instance& instance) = 0;
    virtual void dropDatabase(const QString& name, const Instance& instance) = 0;
    // Copies a database of a drive server into the Mac's server, creating it there.
    virtual void copyToMain(const QString& name, const QString& id) = 0;
};

// The rest of the system, as the offload and the restore use it.
struct OffloadSurroundings {
    // The saved site list, and its save with an Apache restart.
    std::function<QList<Domain>()> sites;
    std::function<void(const QList<Domain>& sites)> saveSites;
    // The same save of a list that changes only how its sites are served, as a hold begun or ended does.
    std::function<void(const QList<Domain>& sites)> saveServing;
    // Prepares the PHP-FPM pools again for the sites as they are saved.
    std::function<void()> resyncPools;
    std::function<QString(const QString& documentRoot)> projectName;
    // The site's dump folder on the Mac, ~/Sites/db-dumps/<label>.
    std::function<QString(const Domain& site)> localDumpFolder;
    // Moves the dumps that went to the drive back into ~/Sites/db-dumps/<label>; never throws.
    std::function<void(const QString& from, const QString& label)> restoreDumps;
    // Keeps the coding agent's memory of the project where it was; never throws.
    std::function<void(const QString& siteRoot, const QString& localRoot, const QString& docrootSubpath)> pinMemory;
    // The setting for links of offloaded sites.
    std::function<bool()> linkSites;
    // The free bytes of the volume that holds a path; nothing when they cannot be read.
    std::function<std::optional<qint64>(const QString& path)> freeBytes;
    std::function<void(const QString& path)> checkVolume;
    // Writes what the volume that holds a path has been given to its disk; throws `Error` when it cannot.
    std::function<void(const QString& path)> flushToDisk = &OffloadTransfer::flushToDisk;
    Clock* clock = &Clock::system();
    QString home;
    QString lockFile;
    // The lock held from a read of the site list to the end of its save.
    QString sitesLockFile;
};
