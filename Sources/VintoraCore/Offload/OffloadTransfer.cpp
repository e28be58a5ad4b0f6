#include "VintoraCore/Offload/OffloadTransfer.h"

#include "VintoraCore/Offload/OffloadError.h"
#include "VintoraCore/Platform/SystemFailure.h"
#include "VintoraCore/Platform/Volumes.h"
#include "VintoraCore/Support/Quoting.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <filesystem>

namespace {

QString withSlash(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

void makeParent(const QString& path)
{
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        throw Error(QStringLiteral("Could not create the folder %1.").arg(parent));
}

qint64 sizeOf(const QString& file)
{
    const QFileInfo info(file);
    return info.exists() ? info.size() : 0;
}

} // namespace

void OffloadTransfer::checkVolumeSuitableForDatabase(const QString& path)
{
    const auto format = volumeFormat(path);
    if (!format)
        return;
    if (format->type == u"apfs" || format->type == u"hfs") {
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
        if (info.isFile() && !info.isSymLink())
            total += info.size();
    }
    return total;
}

void OffloadTransfer::exportDatabase(const QString& dumpCommand, const QString& file)
{
    m_runner.run(QStringLiteral("set -o pipefail; ") + dumpCommand + QStringLiteral(" | gzip > ") + shellQuoted(file));
    if (sizeOf(file) < 1)
        throw OffloadError::databaseExportFailed(QStringLiteral("Dump file is empty or was not created."));
}

OffloadTransfer::RsyncOperands OffloadTransfer::rsyncOperands(const QString& source, const QString& destination,
                                                              const QStringList& excludes)
{
    QStringList options;
    for (const QString& pattern : excludes)
        options.append(QStringLiteral("--exclude=") + shellQuoted(pattern));
    return {options.join(u' '), shellQuoted(withSlash(source)) + u' ' + shellQuoted(withSlash(destination))};
}

void OffloadTransfer::rsync(const QString& source, const QString& destination, const QStringList& excludes)
{
    makeParent(destination);
    const auto [options, paths] = rsyncOperands(source, destination, excludes);
    m_runner.run(QStringLiteral("rsync -a --delete ") + options + u' ' + paths);
}

void OffloadTransfer::copyInto(const QString& source, const QString& destination)
{
    makeParent(destination);
    const auto [options, paths] = rsyncOperands(source, destination);
    m_runner.run(QStringLiteral("rsync -a ") + options + u' ' + paths);
}

std::optional<QString> OffloadTransfer::copyDifferences(const QString& source, const QString& destination,
                                                        bool checkExtra, const QStringList& excludes)
{
    const auto [options, paths] = rsyncOperands(source, destination, excludes);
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
    return lines.mid(0, 5).join(u'\n');
}

QByteArray OffloadTransfer::fingerprint(const QString& folder)
{
    QStringList paths;
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext())
        paths.append(walk.next());
    paths.sort();

    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const QString& path : paths) {
        const QFileInfo entry(path);
        digest.addData(path.mid(folder.size()).toUtf8() + '\0');
        digest.addData(QByteArray::number(int(entry.permissions()), 16) + '\0');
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

void OffloadTransfer::createArchive(const QString& source, const QString& archive)
{
    makeParent(archive);
    m_runner.run(QStringLiteral("tar -czf ") + shellQuoted(archive) + QStringLiteral(" -C ") + shellQuoted(source)
                 + QStringLiteral(" ."));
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

QString OffloadTransfer::tablesFingerprint(const QMap<QString, QString>& checksums)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (auto table = checksums.cbegin(); table != checksums.cend(); ++table)
        digest.addData(table.key().toUtf8() + '\0' + table.value().toUtf8() + '\0');
    return QString::fromLatin1(digest.result().toHex());
}

bool OffloadTransfer::holdsEveryEntry(const QString& archive, const QString& folder)
{
    if (QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        return false;
    const QStringList archived = archiveEntries(archive);
    return !archived.isEmpty() && std::all_of(archived.begin(), archived.end(), [&](const QString& entry) {
        const QFileInfo present(folder + u'/' + entry);
        return present.exists() || present.isSymLink();
    });
}

void OffloadTransfer::resetPermissions(const QString& folder)
{
    m_runner.run(QStringLiteral("chmod -R u+rwX ") + shellQuoted(folder));
}

void OffloadTransfer::clearDirectoryContents(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        removeAll(dir.filePath(name));
}

void OffloadTransfer::removeAll(const QString& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), ignored);
}

void OffloadTransfer::flushToDisk(const QString& path)
{
    try {
        flushVolume(path);
    } catch (const SystemFailure& failure) {
        throw Error(QStringLiteral("Could not write %1 to the disk: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(failure.code()))));
    }
}
