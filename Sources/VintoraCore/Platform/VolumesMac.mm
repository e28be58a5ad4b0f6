#include "VintoraCore/Platform/Volumes.h"

#include "VintoraCore/Platform/SystemFailure.h"

#include <QFile>

#import <AppKit/AppKit.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/param.h>
#include <unistd.h>

QList<MountedFileSystem> mountedFileSystems()
{
    struct statfs* table = nullptr;
    const int count = getmntinfo(&table, MNT_NOWAIT);
    QList<MountedFileSystem> mounts;
    for (int index = 0; index < count; ++index) {
        mounts.append({.device = QString::fromUtf8(table[index].f_mntfromname),
                       .mountPoint = QString::fromUtf8(table[index].f_mntonname),
                       .type = QString::fromUtf8(table[index].f_fstypename)});
    }
    return mounts;
}

std::optional<VolumeFormat> volumeFormat(const QString& path)
{
    struct statfs volume{};
    if (statfs(path.toUtf8().constData(), &volume) != 0)
        return std::nullopt;
    return VolumeFormat{.type = QString::fromUtf8(volume.f_fstypename),
                        .ignoresOwnership = (volume.f_flags & MNT_IGNORE_OWNERSHIP) != 0};
}

struct VolumeWatcher::Source {
    QList<id> observers;
};

VolumeWatcher::VolumeWatcher(QObject* parent)
    : QObject(parent)
    , m_source(std::make_unique<Source>())
{
    NSNotificationCenter* center = NSWorkspace.sharedWorkspace.notificationCenter;
    const auto observe = [&](NSNotificationName name, void (VolumeWatcher::*signal)(const QString&)) {
        m_source->observers.append([center addObserverForName:name
                                                       object:nil
                                                        queue:NSOperationQueue.mainQueue
                                                   usingBlock:^(NSNotification* notification) {
                                                       NSURL* volume = notification.userInfo[NSWorkspaceVolumeURLKey];
                                                       if (volume.fileURL)
                                                           emit(this->*signal)(QString::fromNSString(volume.path));
                                                   }]);
    };
    observe(NSWorkspaceDidMountNotification, &VolumeWatcher::didMount);
    observe(NSWorkspaceWillUnmountNotification, &VolumeWatcher::willUnmount);
    observe(NSWorkspaceDidUnmountNotification, &VolumeWatcher::didUnmount);
}

VolumeWatcher::~VolumeWatcher()
{
    for (id observer : m_source->observers)
        [NSWorkspace.sharedWorkspace.notificationCenter removeObserver:observer];
}

void flushVolume(const QString& path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw SystemFailure("open " + path.toStdString(), errno);
    // sync() hands every dirty buffer to the disks; F_FULLFSYNC then waits until the drive holding `path` has
    // written its own cache out too.
    ::sync();
    const int status = ::fcntl(descriptor, F_FULLFSYNC);
    const int error = errno;
    ::close(descriptor);
    if (status != 0)
        throw SystemFailure("F_FULLFSYNC " + path.toStdString(), error);
}
