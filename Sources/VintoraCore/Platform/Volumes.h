#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// The volumes of this machine: which are mounted, what they are formatted as, and when they come and go. A drive
// appears as a folder under /Volumes while it is mounted, and the folder goes when it is unmounted.

struct MountedFileSystem {
    QString device;     // "/dev/disk4s1"; on Linux the source as the mount table gives it
    QString mountPoint; // "/Volumes/Work"
    QString type;       // as `volumeFormat` names it

    bool operator==(const MountedFileSystem&) const = default;
};

// Every mounted file system, in the order of the system's table; empty when it cannot be read.
QList<MountedFileSystem> mountedFileSystems();

// The mounts that Linux lists in /proc/self/mountinfo, with each escaped blank, tab, line feed and backslash of a
// path written out. A line that is not of that shape is left out.
QList<MountedFileSystem> parseMountInfo(const QByteArray& mountInfo);

struct VolumeFormat {
    // The Mac's name for the format: "apfs", "hfs", "msdos", "exfat", "ntfs" and so on. On Linux a file system that
    // keeps owners and modes as APFS does (ext2 to ext4, xfs, btrfs, tmpfs) is "apfs", and FAT is "msdos"; any other
    // keeps its Linux name.
    QString type;
    // The volume's "Ignore ownership on this volume" switch; Linux has none, so it is off there.
    bool ignoresOwnership = false;

    bool operator==(const VolumeFormat&) const = default;
};

// The format of the volume that holds `path`, or none when its status cannot be read (no such path). On Linux a drive
// under /Volumes is what the machine's `diskutil info` says of it, since the kernel knows neither the Mac's format
// nor the ownership switch; any other volume, or a drive that diskutil does not know, is what the mount table says.
std::optional<VolumeFormat> volumeFormat(const QString& path);

// Writes every change made on the volume that holds `path` to the disk itself, and returns once it is there. Throws
// `SystemFailure` when the volume cannot be reached or reports a write error.
void flushVolume(const QString& path);

// The format in the property list that `diskutil info -plist` prints: "FilesystemType", and ownership ignored when
// "GlobalPermissionsEnabled" is false. None without a "FilesystemType" string.
std::optional<VolumeFormat> formatFromDiskInfo(const QByteArray& plist);

// The Mac's name for a Linux file-system type, as `VolumeFormat::type` reports it.
QString macFormatName(const QString& linuxType);

// Announces the volumes under /Volumes as they come and go. Made and used on the main thread, whose event loop
// delivers the signals. `didUnmount` comes once the volume's folder is gone.
//
// `willUnmount` comes from the program that unmounts, before it asks the unmount approvers. On Linux, where the
// kernel gives no such notice, that program sends a datagram whose bytes are the volume's path to every socket in
// the sticky, world-writable folder /var/run/diskarbitration/watchers; each watcher binds one there, named
// "<uid>.<pid>.sock", mode 0666, and removes it when it goes.
class VolumeWatcher : public QObject {
    Q_OBJECT

public:
    explicit VolumeWatcher(QObject* parent = nullptr);
    ~VolumeWatcher() override;

signals:
    void didMount(const QString& volumePath);
    void willUnmount(const QString& volumePath);
    void didUnmount(const QString& volumePath);

private:
    struct Source;
    std::unique_ptr<Source> m_source;
};
