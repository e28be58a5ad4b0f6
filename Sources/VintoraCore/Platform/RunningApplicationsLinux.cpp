#include "VintoraCore/Platform/RunningApplications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program of a process of this account; another account's cannot be read, which keeps to this session's.
QString executableOf(const QString& processFolder)
{
    auto path = QFile::symLinkTarget(processFolder + QStringLiteral("/exe"));
    // The kernel marks a program file that has been replaced or removed since the process started it.
    const auto replaced = QStringLiteral(" (deleted)");
    if (path.endsWith(replaced))
        path.chop(replaced.size());
    return path;
}

// ".../X.app" for ".../X.app/Contents/MacOS/program", else empty.
QString bundleOf(const QString& executable)
{
    const QFileInfo program(executable);
    const QDir macOS = program.dir();
    if (macOS.dirName() != u"MacOS")
        return {};
    const auto contents = QFileInfo(macOS.path()).dir();
    if (contents.dirName() != u"Contents")
        return {};
    return QFileInfo(contents.path()).path();
}

QString bundleIdentifierOf(const QString& bundle)
{
    QFile info(bundle + QStringLiteral("/Contents/Info.plist"));
    if (!info.open(QIODevice::ReadOnly))
        return {};
    return bundleIdentifierIn(info.readAll());
}

} // namespace

QList<RunningApplication> runningApplications(const QString& bundleIdentifier)
{
    QList<RunningApplication> found;
    const uid_t me = ::getuid();
    const QDir processes(QStringLiteral("/proc"));
    for (const auto& entry : processes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        const auto folder = processes.filePath(entry);
        struct stat owner{};
        if (!numeric || pid <= 0 || ::stat(folder.toUtf8().constData(), &owner) != 0 || owner.st_uid != me)
            continue;
        const auto executable = executableOf(folder);
        const auto bundle = bundleOf(executable);
        if (!bundle.isEmpty() && bundleIdentifierOf(bundle) == bundleIdentifier)
            found.append({.pid = pid, .bundlePath = bundle, .executablePath = executable});
    }
    return found;
}

bool terminateApplication(pid_t pid)
{
    return ::kill(pid, SIGTERM) == 0;
}
