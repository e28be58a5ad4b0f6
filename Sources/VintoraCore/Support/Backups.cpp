#include "VintoraCore/Support/Backups.h"

#include "VintoraCore/Support/AtomicFile.h"
#include "VintoraCore/Support/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

BackupSeries BackupSeries::besideFile(const QString& file)
{
    const QFileInfo info(file);
    return {info.path(), info.fileName() + QStringLiteral("-bak-"), {}};
}

QStringList BackupSeries::copies() const
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    names.removeIf([this](const QString& name) {
        return !name.startsWith(prefix) || !name.endsWith(suffix) || name.size() <= prefix.size() + suffix.size();
    });
    // The stamps sort as the times do, so the names, compared plainly, are oldest first.
    std::sort(names.begin(), names.end());
    QStringList paths;
    for (const auto& name : std::as_const(names))
        paths.append(folder + u'/' + name);
    return paths;
}

void BackupSeries::prune() const
{
    const QStringList all = copies();
    for (qsizetype index = 0; index < all.size() - keep; ++index) {
        ignoringFailure("an old backup copy stays", [&] {
            QFile old(all[index]);
            if (!old.remove())
                throw Error(QStringLiteral("Could not delete %1: %2").arg(all[index], old.errorString()));
        });
    }
}

QString BackupSeries::pathFor(const QString& stamp) const
{
    return folder + u'/' + prefix + stamp + suffix;
}

QString backupStamp(const QDateTime& moment)
{
    return moment.toLocalTime().toString(QStringLiteral("yyyyMMdd-HH-mm-ss"));
}

QString backUpFile(const QString& file, const QDateTime& moment)
{
    QFile original(file);
    if (!original.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Could not back up %1: %2").arg(file, original.errorString()),
                    Error::Written::nothing);
    const QByteArray content = original.readAll();
    if (original.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Could not back up %1: %2").arg(file, original.errorString()),
                    Error::Written::nothing);

    // A copy of /etc/hosts may be read by anyone, one of a private file by no one else.
    struct stat status{};
    std::optional<unsigned> mode;
    if (::fstat(original.handle(), &status) == 0)
        mode = status.st_mode & 07777;
    const BackupSeries series = BackupSeries::besideFile(file);
    const QString copy = series.pathFor(backupStamp(moment));
    // Of two saves in one second, the first copy holds the state from before both: that is the one to keep.
    if (!QFileInfo::exists(copy))
        writeAtomically(copy, content, mode);
    series.prune();
    return copy;
}
