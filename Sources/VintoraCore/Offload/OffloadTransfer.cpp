/*
 * Does the file work of an offload and a restore: dumps, copies, archives, comparisons and
 * deletions. Copying and packing run as shell commands through `m_runner`, with paths quoted for
 * the shell; looks, digests and deletions happen in process. There are three ways to compare: two
 * `FolderLook`s set against each other by `changesIn` use metadata alone, `fingerprint` reads the
 * contents of one folder into a digest, and `copyDifferences` lets rsync compare two folders by
 * checksum. Failures surface as exceptions, except in `removeAll` and `clearDirectoryContents`,
 * which drop them.
 */
#include "VintoraCore/Offload/OffloadTransfer.h"

#include "VintoraCore/Offload/OffloadError.h"
#include "VintoraCore/Platform/FileTimes.h"
#include "VintoraCore/Platform/SystemFailure.h"
#include "VintoraCore/Platform/Volumes.h"
#include "VintoraCore/Support/Quoting.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>

namespace {

// A trailing slash on the source makes rsync copy the folder's contents instead of creating the
// folder itself inside the destination.
QString withSlash(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

// For a destination, archive or other target that does not exist yet: rsync creates just the last
// folder of a path, and tar none for its output file.
void makeParent(const QString& path)
{
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        throw Error(QStringLiteral("Could not create the folder %1.").arg(parent));
}

// Gives 0 for a missing file as well as an empty one, so callers test both with one comparison.
qint64 sizeOf(const QString& file)
{
    const QFileInfo info(file);
    return info.exists() ? info.size() : 0;
}

} // namespace

// Throws for an unsuitable volume and returns quietly otherwise; a volume whose format cannot be
// read is let through.
void OffloadTransfer::checkVolumeSuitableForDatabase(const QString& path)
{
    const auto format = volumeFormat(path);
    if (!format)
        return;
    if (format->type == u"apfs" || format->type == u"hfs") {
        // With ownership ignored, even APFS and Mac OS Extended do not keep the owners and
        // permissions that a database server relies on.
        if (format->ignoresOwnership)
            throw OffloadError::commandFailed(
                QStringLiteral("\"Ignore ownership on this volume\" is on for this drive. Turn it off in Finder "
                               "(Get Info → Sharing & Permissions) first."));
        return;
    }
    throw OffloadError::commandFailed(
        QStringLiteral("The drive is formatted as %1. A database server needs APFS or Mac OS Extended "
                       "(exFAT/FAT/NTFS lack permissions).")
            .arg(format->type));
}

qint64 OffloadTransfer::directorySize(const QString& folder)
{
    qint64 total = 0;
    // QDirIterator leaves hidden entries out, and so never walks into a hidden folder.
    QDirIterator walk(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        const QFileInfo info = walk.fileInfo();
        // `isFile` follows links, so a link to a file would add its target's size without the
        // second test.
        if (info.isFile() && !info.isSymLink())
            total += info.size();
    }
    return total;
}

void OffloadTransfer::exportDatabase(const QString& dumpCommand, const QString& file)
{
    // Without pipefail the pipeline would report gzip's status alone, and a dump that failed
    // halfway would pass as a success. `dumpCommand` is inserted unquoted because it is itself a
    // shell command that writes to standard output.
    m_runner.run(QStringLiteral("set -o pipefail; ") + dumpCommand + QStringLiteral(" | gzip > ") + shellQuoted(file));
    if (sizeOf(file) < 1)
        throw OffloadError::databaseExportFailed(QStringLiteral("Dump file is empty or was not created."));
}

// Shared by the copies and the comparison, so that they read the same folders with the same
// excludes; a difference in either would show up as false changes.
OffloadTransfer::RsyncOperands OffloadTransfer::rsyncOperands(const QString& source, const QString& destination,
                                                              const QStringList& excludes)
{
    QStringList options;
    for (const QString& pattern : excludes)
        options.append(QStringLiteral("--exclude=") + shellQuoted(pattern));
    return {options.join(u' '), shellQuoted(withSlash(source)) + u' ' + shellQuoted(withSlash(destination))};
}

// Makes the destination a mirror: entries the source lacks are deleted there. Excluded entries are
// neither copied nor deleted, as rsync protects them from `--delete`.
void OffloadTransfer::rsync(const QString& source, const QString& destination, const QStringList& excludes)
{
    makeParent(destination);
    const auto [options, paths] = rsyncOperands(source, destination, excludes);
    m_runner.run(QStringLiteral("rsync -a --delete ") + options + u' ' + paths);
}

// Merges instead of mirroring: without `--delete`, files that exist only in the destination stay.
void OffloadTransfer::copyInto(const QString& source, const QString& destination)
{
    makeParent(destination);
    const auto [options, paths] = rsyncOperands(source, destination);
    m_runner.run(QStringLiteral("rsync -a ") + options + u' ' + paths);
}

// A dry run that changes nothing and itemizes what a copy would still have to do; no output means
// the folders agree. With `checkExtra`, entries that exist only in the destination are listed too.
std::optional<QString> OffloadTransfer::copyDifferences(const QString& source, const QString& destination,
                                                        bool checkExtra, const QStringList& excludes)
{
    const auto [options, paths] = rsyncOperands(source, destination, excludes);
    // `-c` compares contents by checksum instead of trusting size and time. The letters are those
    // of `-a` without owner and group, and `-J` and `-O` leave out the times of links and folders,
    // so none of these count as differences.
    const QString output =
        m_runner.run(QStringLiteral("rsync -rlptDJOc -n -i ") + (checkExtra ? QStringLiteral("--delete") : QString())
                     + u' ' + options + u' ' + paths);
    QStringList lines;
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.trimmed().isEmpty())
            lines.append(line);
    }
    if (lines.isEmpty())
        return std::nullopt;
    // Enough for a message; a large tree could otherwise return thousands of lines.
    return lines.mid(0, 5).join(u'\n');
}

OffloadTransfer::FolderLook OffloadTransfer::FolderLook::of(const QString& folder)
{
    namespace fs = std::filesystem;
    FolderLook look;
    // Taken before the walk, so anything that changes while the walk runs is stamped later than
    // this and `changedJustBefore` reports it.
    look.takenAt = std::chrono::system_clock::now().time_since_epoch();
    const fs::path root(QFile::encodeName(folder).toStdString());
    const auto add = [&](const fs::path& path, const QByteArray& name) {
        struct stat status{};
        // `lstat` describes a link itself, not its target, so a link that is pointed elsewhere
        // shows up and a dangling one is no error.
        if (::lstat(path.c_str(), &status) != 0) {
            // Gone since its folder was listed: the second look tells it from what the first saw.
            if (errno == ENOENT)
                return;
            throw Error(QStringLiteral("Could not look at %1: %2")
                            .arg(QFile::decodeName(path.c_str()), QString::fromLocal8Bit(std::strerror(errno))));
        }
        const FileTimes times = fileTimes(status);
        look.entries.insert(name, {.mode = status.st_mode,
                                   .owner = status.st_uid,
                                   .group = status.st_gid,
                                   .size = status.st_size,
                                   .file = status.st_ino,
                                   .contentChanged = times.content,
                                   .statusChanged = times.status});
    };
    // The root goes in under an empty name, because the iterator below does not yield it;
    // `changesIn` prints that name as ".".
    add(root, {});
    std::error_code failure;
    // Links to folders are not followed, and a folder that may not be read sets `failure` rather
    // than being skipped, so a look is either complete or throws.
    fs::recursive_directory_iterator walk(root, fs::directory_options::none, failure);
    for (; !failure && walk != fs::recursive_directory_iterator(); walk.increment(failure))
        add(walk->path(), QByteArray::fromStdString(walk->path().lexically_relative(root).string()));
    if (failure)
        throw Error(
            QStringLiteral("Could not look through %1: %2").arg(folder, QString::fromStdString(failure.message())));
    return look;
}

// This look is the earlier one. The first loop finds entries that are gone or different, the
// second those that are new; nothing is returned when both come up empty.
std::optional<QString> OffloadTransfer::FolderLook::changesIn(const FolderLook& later) const
{
    QStringList lines;
    const auto note = [&](const char* what, const QByteArray& path) {
        lines.append(QString::fromLatin1(what) + (path.isEmpty() ? QStringLiteral(".") : QFile::decodeName(path)));
    };
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
        const auto now = later.entries.constFind(entry.key());
        if (now == later.entries.cend())
            note("removed: ", entry.key());
        else if (*now != entry.value())
            note("changed: ", entry.key());
    }
    for (auto entry = later.entries.cbegin(); entry != later.entries.cend(); ++entry) {
        if (!entries.contains(entry.key()))
            note("added: ", entry.key());
    }
    if (lines.isEmpty())
        return std::nullopt;
    // Sorted by the whole line, so "added" comes before "changed" and "changed" before "removed"
    // when the list is cut to five.
    lines.sort();
    return lines.mid(0, 5).join(u'\n');
}

// Whether a change could be too recent for timestamps to tell it from a later one. An entry
// stamped within the same clock tick as the look could change again and keep its stamp, and
// comparing two looks would then miss it.
bool OffloadTransfer::FolderLook::changedJustBefore() const
{
    using namespace std::chrono_literals;
    // If not a single stamp has a fraction of a second, the file system is taken to store whole
    // seconds, and the wider margin applies.
    const bool wholeSeconds = std::all_of(entries.cbegin(), entries.cend(), [](const Entry& entry) {
        return entry.statusChanged % 1s == 0ns && entry.contentChanged % 1s == 0ns;
    });
    // A clock that counts finer still stamps a change with the time of its last tick, some milliseconds late.
    const std::chrono::nanoseconds tick = wholeSeconds ? 2s : 100ms;
    // With the 100 ms margin and a look taken at 10.050 s, an entry stamped 9.970 s counts as just
    // changed and one stamped 9.900 s does not.
    return std::any_of(entries.cbegin(), entries.cend(), [&](const Entry& entry) {
        return std::max(entry.statusChanged, entry.contentChanged) >= takenAt - tick;
    });
}

// A digest of names, permissions, link targets and file contents. Times and owners are left out,
// so a copy that differs in those alone gives the same value.
QByteArray OffloadTransfer::fingerprint(const QString& folder)
{
    QStringList paths;
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext())
        paths.append(walk.next());
    // The iterator returns entries in no fixed order, and the digest depends on order.
    paths.sort();

    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const QString& path : paths) {
        const QFileInfo entry(path);
        // The folder's own prefix is cut off, so the same tree under two different folders gives
        // the same digest.
        digest.addData(path.mid(folder.size()).toUtf8() + '\0');
        digest.addData(QByteArray::number(int(entry.permissions()), 16) + '\0');
        // Tested first, because `isDir` and `isFile` follow links and would describe the target.
        // The raw target text is read, so a relative link counts the same wherever the tree lies.
        if (entry.isSymLink()) {
            std::error_code failure;
            const auto target = std::filesystem::read_symlink(QFile::encodeName(path).toStdString(), failure);
            if (failure)
                throw Error(QStringLiteral("Could not read the link %1: %2")
                                .arg(path, QString::fromStdString(failure.message())));
            digest.addData("link\0" + QByteArray::fromStdString(target.string()) + '\0');
        } else if (entry.isDir()) {
            digest.addData("folder\0");
        } else if (entry.isFile()) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw Error(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
            digest.addData("file\0");
            if (!digest.addData(&file))
                throw Error(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
        } else {
            digest.addData("other\0");
        }
    }
    return digest.result();
}

// Packs the folder's contents relative to the folder, so members are named "./…", which
// `archiveEntries` strips again.
void OffloadTransfer::createArchive(const QString& source, const QString& archive)
{
    makeParent(archive);
    m_runner.run(QStringLiteral("tar -czf ") + shellQuoted(archive) + QStringLiteral(" -C ") + shellQuoted(source)
                 + QStringLiteral(" ."));
    // Reads the whole compressed stream back and checks it against its checksum, which finds a
    // truncated or damaged file that tar reported no error for.
    m_runner.run(QStringLiteral("gzip -t ") + shellQuoted(archive));
    if (sizeOf(archive) < 1)
        throw OffloadError::fileTransferFailed(QStringLiteral("Archive is empty or was not created."));
}

void OffloadTransfer::extractArchive(const QString& archive, const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Could not create the folder %1.").arg(folder));
    m_runner.run(QStringLiteral("tar -xzf ") + shellQuoted(archive) + QStringLiteral(" -C ") + shellQuoted(folder));
}

// Names relative to the packed folder: "./wp-content/" becomes "wp-content", while "./", which
// stands for the folder itself, becomes empty and is dropped.
QStringList OffloadTransfer::archiveEntries(const QString& archive)
{
    QStringList entries;
    for (QString member : m_runner.run(QStringLiteral("tar -tzf ") + shellQuoted(archive)).split(u'\n')) {
        if (member.startsWith(QStringLiteral("./")))
            member.remove(0, 2);
        while (member.endsWith(u'/'))
            member.chop(1);
        if (!member.isEmpty() && member != u".")
            entries.append(member);
    }
    return entries;
}

// A QMap iterates in key order, so equal checksums give an equal digest however they were
// inserted. The zero byte after each part keeps "ab" with "c" apart from "a" with "bc".
QString OffloadTransfer::tablesFingerprint(const QMap<QString, QString>& checksums)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (auto table = checksums.cbegin(); table != checksums.cend(); ++table)
        digest.addData(table.key().toUtf8() + '\0' + table.value().toUtf8() + '\0');
    return QString::fromLatin1(digest.result().toHex());
}

bool OffloadTransfer::holdsEveryEntry(const QString& archive, const QString& folder)
{
    // An emptied folder is the usual case, and it is answered without unpacking the archive's
    // listing.
    if (QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        return false;
    const QStringList archived = archiveEntries(archive);
    // The first test is needed because `all_of` is true for an empty list, and an archive without
    // entries would then count as fully present.
    return !archived.isEmpty() && std::all_of(archived.begin(), archived.end(), [&](const QString& entry) {
        const QFileInfo present(folder + u'/' + entry);
        // `exists` follows links and is false for a dangling one, which is still an entry of the
        // folder.
        return present.exists() || present.isSymLink();
    });
}

void OffloadTransfer::resetPermissions(const QString& folder)
{
    // The capital X adds the execute bit to folders, and to files that already have one, so plain
    // files do not become executable.
    m_runner.run(QStringLiteral("chmod -R u+rwX ") + shellQuoted(folder));
}

// Keeps the folder itself and removes what is in it, hidden entries and dangling links included; a
// missing folder is nothing to do.
void OffloadTransfer::clearDirectoryContents(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        removeAll(dir.filePath(name));
}

// Deletes a file, a link or a whole tree; a link is removed without touching its target. Errors
// are not reported, so a return does not prove that the path is gone.
void OffloadTransfer::removeAll(const QString& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), ignored);
}

// Turns the platform layer's error code into an `Error` that names the path, the type the callers
// of this class are told to expect.
void OffloadTransfer::flushToDisk(const QString& path)
{
    try {
        flushVolume(path);
    } catch (const SystemFailure& failure) {
        throw Error(QStringLiteral("Could not write %1 to the disk: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(failure.code()))));
    }
}
