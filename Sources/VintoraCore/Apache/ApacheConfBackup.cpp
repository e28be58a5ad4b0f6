#include "VintoraCore/Apache/ApacheConfBackup.h"

#include "VintoraCore/Support/AtomicFile.h"
#include "VintoraCore/Support/Backups.h"
#include "VintoraCore/Support/Error.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ApacheConfBackup {

namespace {

constexpr int kept = 5;

BackupSeries seriesOf(const QString& confPath, int keep = kept)
{
    const QFileInfo conf(confPath);
    return {conf.path(), conf.fileName() + QStringLiteral(".vintora-"), QStringLiteral(".bak"), keep};
}

QString stampOf(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")).replace(u':', u'-');
}

std::optional<QByteArray> contentOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

QString make(const QString& confPath, const Clock& clock)
{
    const BackupSeries series = seriesOf(confPath);
    // Two edits in one millisecond each keep their own copy: the later one takes the next free millisecond, so
    // that the names still sort as the copies were made.
    QDateTime moment = clock.now().toUTC();
    QString backup = series.pathFor(stampOf(moment));
    while (QFileInfo::exists(backup)) {
        moment = moment.addMSecs(1);
        backup = series.pathFor(stampOf(moment));
    }
    QFile original(confPath);
    if (!original.copy(backup))
        throw Error(QStringLiteral("Could not back up %1 to %2: %3").arg(confPath, backup, original.errorString()),
                    Error::Written::nothing);
    prune(confPath, kept);
    return backup;
}

void prune(const QString& confPath, int keep)
{
    seriesOf(confPath, keep).prune();
}

QStringList backups(const QString& confPath)
{
    return seriesOf(confPath).copies();
}

void restore(const QString& original, const QString& backup, const QString& path)
{
    const QByteArray wanted = original.toUtf8();
    if (contentOf(path) == wanted)
        return;
    bool written = false;
    ignoringFailure("the backup is put in place instead", [&] {
        writeAtomically(path, wanted);
        written = true;
    });
    if (written)
        return;
    if (std::rename(QFile::encodeName(backup).constData(), QFile::encodeName(path).constData()) != 0)
        throw Error(QStringLiteral("Could not put %1 back in place of %2: %3")
                        .arg(backup, path, QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace ApacheConfBackup
