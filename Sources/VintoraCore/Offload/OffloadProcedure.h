#pragma once

#include "VintoraCore/Offload/OffloadManager.h"
#include "VintoraCore/Offload/OffloadServices.h"
#include "VintoraCore/Offload/OffloadTransfer.h"
#include "VintoraCore/Records/Domain.h"

#include <QString>

// Moves a site, with every site that shares its document root, and their databases off the Mac: onto a drive
// folder that it is served from (external), or into an archive with compressed dumps (archive).
//
// The order of the steps keeps one complete copy of the files and of each database at every instant, whatever
// stops the run: the sites answer with a notice and write nothing from before the export until the switch, the copy
// is verified by every table's checksum and every file before anything on the Mac changes, the records are saved
// before the vhosts change and before the first local database is dropped, and the local folder is cleared last. A
// failure before the records are saved leaves the Mac as it was and removes what was written to the drive.
class OffloadProcedure {
public:
    OffloadProcedure(OffloadManager& manager, OffloadDatabases& databases, CommandRunning& runner,
                     OffloadSurroundings surroundings);

    // Throws `OffloadError`, or the error of the step that failed.
    void offload(const Domain& site, const QString& destination, OffloadMode mode);

private:
    struct Run;

    // Ends a hold on the members that no running move owns and no record keeps.
    void endEarlierHold(const Run& run);
    void checkDestination(Run& run);
    void detectDatabases(Run& run);
    void checkSpace(Run& run);
    void exportDatabases(Run& run);
    void importDatabases(Run& run);
    void transferFiles(Run& run);
    void writeMetadata(Run& run);
    // Serves the moving notice for every member until the switch is saved (an archive: until its folder is cleared).
    void holdSites(Run& run);
    // The second look before anything on the Mac goes: every table's checksum and every file as they were when the
    // hold began. Refuses, with the Mac's copy kept, when anything changed.
    void lookAgain(Run& run);
    void saveRecords(Run& run);
    void switchOver(Run& run);
    void dropLocalDatabases(Run& run);
    void clearLocalFolder(Run& run);
    void finish(Run& run);
    // Copies the site's earlier dumps to the drive, flushes and compares them, and only then deletes the Mac's; keeps
    // them and throws `Error` when any of that fails.
    void moveEarlierDumps(const Run& run);

    // Whether the drive server's database `name` is what an earlier offload of this site left when cut short: the
    // dump of that attempt is still in the offload folder, no record and no offload.json beside it keeps the database
    // on this server, and the Mac still has it with its tables. It is then only a copy.
    bool leftByUnfinishedAttempt(const Run& run, const QString& name);
    // Takes back a switch-over that has not yet been saved, and then what the run wrote to the drive.
    void undoSwitchOver(Run& run);
    void abortExternal(const Run& run, const QStringList& databases);

    OffloadManager& m_manager;
    OffloadDatabases& m_databases;
    OffloadTransfer m_transfer;
    OffloadSurroundings m_surroundings;
};
