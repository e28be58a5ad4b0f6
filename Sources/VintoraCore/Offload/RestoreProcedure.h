#pragma once

#include "VintoraCore/Offload/OffloadManager.h"
#include "VintoraCore/Offload/OffloadServices.h"
#include "VintoraCore/Offload/OffloadTransfer.h"
#include "VintoraCore/Records/Domain.h"

#include <QMap>
#include <QString>

// Brings an offloaded site back from its drive, with every site of its group: the files into the project folder,
// the databases into the Mac's server, and then lets go of the records and of the copy on the drive.
//
// Until the records are saved without the group, the drive's files and the records stay whole, so a failed restore
// can simply be run again; the drive's databases go just before, once the sites are served from the Mac, and the
// rest of the drive's copy only after, when nothing fails any more. The sites answer with a notice, and write
// nothing, from before the first copy until they are pointed home, and every table's checksum and every file is
// compared before they are. An archive whose project folder was never emptied is unfinished: the Mac keeps its copy.
class RestoreProcedure {
public:
    RestoreProcedure(OffloadManager& manager, OffloadDatabases& databases, CommandRunning& runner,
                     OffloadSurroundings surroundings);

    void restore(const Domain& site);

private:
    struct Run;

    void readSource(Run& run);
    void planDatabases(Run& run);
    void startDriveServer(Run& run);
    bool driveServerHolds(Run& run, const QString& name);
    void copyDatabasesBack(Run& run);
    void restoreFiles(Run& run);
    // Copies the drive's files into the project, compares them, and looks at both sides once more.
    void copyFilesBack(Run& run);
    void unpackArchive(Run& run);
    void dropDriveDatabases(Run& run);
    void forgetRecords(Run& run);
    void tidyDrive(Run& run);

    // Ends the hold that a killed offload left on a site it never recorded.
    void releaseHold(const Domain& site);
    // Serves the moving notice for every member until the sites are pointed home (an archive: until it is unpacked).
    void holdSites(Run& run);
    // The second look before the sites are pointed home: the drive's tables and files as the copy found them.
    void lookAgain(Run& run);
    // Whether an archive offload stopped before it emptied the project folder, which then still holds the site.
    bool archiveUnfinished(const Run& run);
    // What the restore of an unfinished archive kept on the Mac, and what it made again from the archive's dumps.
    static QString unfinishedArchiveKept(const Run& run);
    void putLinkBack(const Run& run);
    // Notes in the records that this run makes the database `name` on the Mac, unless the Mac has one already.
    void noteMadeLocal(Run& run, const QString& name);
    // Whether the Mac's database `name` is what an earlier run of this restore made, cut short before the sites
    // were served from it: it is then this run's to drop and make again.
    bool leftByEarlierRun(Run& run, const QString& name);
    // Whether the Mac's database `name`, with every table's checksum `local`, is what an offload cut short after its
    // switch to the drive left behind before it dropped it: the drive's copy is then the one the site uses.
    bool leftByCutShortOffload(const Run& run, const QString& name, const QMap<QString, QString>& local) const;
    // Drops what this run copied or imported onto the Mac, unless the sites are served from it already: a rerun then
    // finds the Mac as it was, and the drive's copy is still the whole one.
    void dropPartialCopies(const Run& run);
    // Whether every member is saved as served from its folder on the Mac again.
    bool pointedHome(const Run& run) const;
    bool serverStillUsed(const QString& id) const;

    OffloadManager& m_manager;
    OffloadDatabases& m_databases;
    OffloadTransfer m_transfer;
    OffloadSurroundings m_surroundings;
};
