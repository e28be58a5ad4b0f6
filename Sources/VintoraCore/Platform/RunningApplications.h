#pragma once

#include <QList>
#include <QString>

#include <sys/types.h>

// The applications of this login session that run from a bundle with a given identifier.
struct RunningApplication {
    pid_t pid = 0;
    QString bundlePath;     // ".../VintoraHelper.app"
    QString executablePath; // ".../VintoraHelper.app/Contents/MacOS/vintora-helper"
};

// Those that run from a bundle whose Info.plist names `bundleIdentifier`, in the system's order. On Linux they are
// this account's processes whose program lies in a bundle's Contents/MacOS folder; a program file that was replaced
// after the process started still counts, under its path.
QList<RunningApplication> runningApplications(const QString& bundleIdentifier);

// Asks the application to quit, as the system's own request to terminate does (on Linux, SIGTERM); false when it
// has already gone.
bool terminateApplication(pid_t pid);

// The CFBundleIdentifier of an Info.plist's text, or empty.
QString bundleIdentifierIn(const QByteArray& infoPlist);
