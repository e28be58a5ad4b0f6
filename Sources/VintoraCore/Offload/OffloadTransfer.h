#pragma once

#include "VintoraCore/Support/CommandRunning.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

#include <sys/types.h>

// The file and dump moves of the offload and the restore, each one shell command so that they run as fast as rsync,
// tar and gzip themselves. A failing command throws the runner's `CommandFailed` ("Command failed: ..."), which the
// procedures pass on unchanged.
class OffloadTransfer {
public:
    struct RsyncOperands {
        QString excludes;
        QString paths;

        bool operator==(const RsyncOperands&) const = default;
    };

    // What a look at every entry below a folder finds without reading any file: each entry's kind, mode, owner,
    // size, file number and change times. Every write, new entry, removal, rename or change of mode below the folder
    // moves the status change time of what it touched, which no program can set back, so two looks are equal
    // exactly when nothing below changed between them, but for a change so close before the first look that both
    // fell within one tick of the file system's clock.
    struct FolderLook {
        struct Entry {
            mode_t mode = 0;
            uid_t owner = 0;
            gid_t group = 0;
            off_t size = 0;
            ino_t file = 0;
            std::chrono::nanoseconds contentChanged{};
            std::chrono::nanoseconds statusChanged{};

            bool operator==(const Entry&) const = default;
        };

        // By path below the folder, the folder itself as "".
        QMap<QByteArray, Entry> entries;
        // When the look began.
        std::chrono::nanoseconds takenAt{};

        // Taken of `folder`; throws `Error` for a folder below it that cannot be read.
        static FolderLook of(const QString& folder);
        // The paths that a second look found added, removed or changed, at most five lines; nothing when it is equal.
        std::optional<QString> changesIn(const FolderLook& later) const;
        // Whether an entry changed so shortly before this look began that a later change might leave its times as
        // they are: a folder whose times count in whole seconds has a tick of a second.
        bool changedJustBefore() const;
    };

    explicit OffloadTransfer(CommandRunning& runner)
        : m_runner(runner)
    {
    }

    // Refuses a volume whose format cannot keep a database server's owners and modes. A volume whose status cannot
    // be read passes.
    static void checkVolumeSuitableForDatabase(const QString& path);
    // The bytes of every file below `folder`, hidden entries and all below them left out; 0 when it cannot be walked.
    static qint64 directorySize(const QString& folder);

    // `dumpCommand` piped through gzip into `file`, whose folder must exist; an empty result is a failure.
    void exportDatabase(const QString& dumpCommand, const QString& file);

    // The contents of `source` into `destination` itself: both end in "/".
    static RsyncOperands rsyncOperands(const QString& source, const QString& destination,
                                       const QStringList& excludes = {});
    // Makes `destination` a mirror of `source`.
    void rsync(const QString& source, const QString& destination, const QStringList& excludes = {});
    // Copies what `destination` lacks or holds differently, and deletes nothing there.
    void copyInto(const QString& source, const QString& destination);
    // What a copy would still change, at most five itemised lines; nothing when the folders match in every entry's
    // kind, mode, link target and content, which it reads whole on both sides. With `checkExtra`, an item found only
    // in `destination` counts too.
    std::optional<QString> copyDifferences(const QString& source, const QString& destination, bool checkExtra,
                                           const QStringList& excludes = {});

    // A digest of everything below `folder`: each entry's path, kind, mode and link target or content. Two looks at
    // a folder give the same digest only when nothing in it changed. Throws `Error` for an entry it cannot read.
    static QByteArray fingerprint(const QString& folder);
    // One text for every table's checksum of a database, by table name: equal exactly when they all are.
    static QString tablesFingerprint(const QMap<QString, QString>& checksums);

    // A tested gzip'ed tar of the contents of `source`, its members named "./...".
    void createArchive(const QString& source, const QString& archive);
    void extractArchive(const QString& archive, const QString& folder);
    // The paths of every entry of an archive that `createArchive` made, relative to its top, as "public/index.php".
    QStringList archiveEntries(const QString& archive);
    // Whether `folder` still holds every entry of `archive`: the archive offload empties the project folder whole, so
    // one that holds them all was never emptied and is still the site's. An empty folder is answered without the
    // archive; throws what reading the archive throws.
    bool holdsEveryEntry(const QString& archive, const QString& folder);
    // Gives the owner the right to read, write and enter everything below `folder`, so that it can be cleared.
    void resetPermissions(const QString& folder);
    // Empties `folder`, which stays; an entry that cannot be removed is left and the rest still go.
    static void clearDirectoryContents(const QString& folder);
    // Removes `path` and everything below it, never following a link at `path` itself.
    static void removeAll(const QString& path);
    // Writes everything of the volume that holds `path` to the disk, so that a copy there outlives a pulled cable or
    // a power cut. Throws `Error` when the volume reports that it could not.
    static void flushToDisk(const QString& path);

private:
    CommandRunning& m_runner;
};
