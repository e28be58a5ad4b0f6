#include "VintoraCore/Drives/DriveList.h"

#include <QFileInfo>

#include <algorithm>

QList<DriveInfo> drivesOf(const QMap<QString, OffloadRecord>& records, const DriveDatabases& databases)
{
    QMap<QString, QList<OffloadRecord>> byDrive;
    for (const OffloadRecord& record : records) {
        if (record.mode != OffloadMode::external || !record.offloadPath.startsWith(u"/Volumes/"))
            continue;
        const QStringList pieces = record.offloadPath.split(u'/', Qt::SkipEmptyParts);
        if (pieces.size() < 2)
            continue;
        byDrive[QStringLiteral("/Volumes/") + pieces[1]].append(record);
    }

    QList<DriveInfo> drives;
    for (auto drive = byDrive.cbegin(); drive != byDrive.cend(); ++drive) {
        DriveInfo info;
        info.path = drive.key();
        info.name = info.path.mid(qsizetype(std::char_traits<char>::length("/Volumes/")));
        info.connected = QFileInfo::exists(info.path) || QFileInfo(info.path).isSymLink();
        QStringList servers;
        for (const OffloadRecord& record : drive.value()) {
            info.sites << record.domainName;
            if (record.dbInstance)
                servers << *record.dbInstance;
        }
        info.sites.sort();
        if (!servers.isEmpty()) {
            info.databasesRunning =
                std::ranges::all_of(servers, [&](const QString& id) { return databases.isRunning(id); });
            info.databaseCrashed =
                std::ranges::any_of(servers, [&](const QString& id) { return databases.crashReport(id).has_value(); });
        }
        drives.append(info);
    }
    return drives;
}
