#pragma once

#include "VintoraCore/Drives/DriveDatabases.h"
#include "VintoraCore/Records/OffloadRecord.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// One external drive that holds sites offloaded in external mode, as the menu-bar helper shows it.
struct DriveInfo {
    QString name;
    // "/Volumes/<name>".
    QString path;
    bool connected = false;
    // Sorted.
    QStringList sites;
    // Nothing when none of its sites has a drive database server; else whether every one of them runs.
    std::optional<bool> databasesRunning;
    bool databaseCrashed = false;

    bool operator==(const DriveInfo&) const = default;
};

// The drives named by `records`, in path order. A plain read: nothing is started, stopped or changed.
QList<DriveInfo> drivesOf(const QMap<QString, OffloadRecord>& records, const DriveDatabases& databases);
