#include "VintoraCore/Platform/Volumes.h"

#include "VintoraCore/Platform/ChildProcess.h"
#include "VintoraCore/Platform/LocalSocketLinux.h"
#include "VintoraCore/Platform/SystemFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QSocketNotifier>

#include <cerrno>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr auto volumesFolder = "/Volumes";
constexpr auto noticeFolder = "/var/run/diskarbitration/watchers";
constexpr auto diskUtility = "/usr/sbin/diskutil";

// /proc files have no size, and the mount table can change while it is read, so it is read whole from its start.
QByteArray readWhole(int descriptor)
{
    QByteArray text;
    char buffer[16384];
    for (off_t offset = 0;;) {
        const auto count = ::pread(descriptor, buffer, sizeof buffer, offset);
        if (count <= 0)
            return text;
        text.append(buffer, count);
        offset += count;
    }
}

QByteArray readMountInfo()
{
    const Descriptor table(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    return table ? readWhole(table.get()) : QByteArray();
}

bool isVolume(const QString& mountPoint)
{
    return QFileInfo(mountPoint).path() == QLatin1StringView(volumesFolder);
}

QSet<QString> volumesIn(const QList<MountedFileSystem>& mounts)
{
    QSet<QString> volumes;
    for (const auto& mount : mounts) {
        if (isVolume(mount.mountPoint))
            volumes.insert(mount.mountPoint);
    }
    return volumes;
}

bool contains(const QString& mountPoint, const QString& path)
{
    return path == mountPoint || mountPoint == u"/" || path.startsWith(mountPoint + u'/');
}

// What `diskutil info -plist` prints for the volume; empty when it cannot run or fails.
QByteArray diskInfo(const QString& mountPoint)
{
    try {
        auto output = makePipe();
        const Descriptor null(::open("/dev/null", O_RDWR | O_CLOEXEC));
        QList<std::pair<int, int>> descriptors{{STDOUT_FILENO, output.second.get()}};
        if (null)
            descriptors << std::pair{STDIN_FILENO, null.get()} << std::pair{STDERR_FILENO, null.get()};
        const pid_t child = spawnChild(
            {.program = diskUtility, .arguments = {"info", "-plist", mountPoint.toUtf8()}, .descriptors = descriptors});
        output.second.reset();
        QByteArray printed;
        char buffer[16384];
        for (;;) {
            const auto count = ::read(output.first.get(), buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            printed.append(buffer, count);
        }
        const int status = waitForChild(child);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? printed : QByteArray();
    } catch (const SystemFailure&) {
        return {};
    }
}

} // namespace

QList<MountedFileSystem> mountedFileSystems()
{
    return parseMountInfo(readMountInfo());
}

std::optional<VolumeFormat> volumeFormat(const QString& path)
{
    const auto resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        return std::nullopt;
    // The table lists a mount after the ones it covers, so the last that contains the path holds it.
    const auto mounts = mountedFileSystems();
    for (auto mount = mounts.crbegin(); mount != mounts.crend(); ++mount) {
        if (!contains(mount->mountPoint, resolved))
            continue;
        if (isVolume(mount->mountPoint) && QFileInfo::exists(QString::fromLatin1(diskUtility))) {
            if (const auto declared = formatFromDiskInfo(diskInfo(mount->mountPoint)))
                return declared;
        }
        return VolumeFormat{.type = mount->type};
    }
    return std::nullopt;
}

struct VolumeWatcher::Source {
    Descriptor mountTable{::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)};
    QSet<QString> volumes = volumesIn(parseMountInfo(mountTable ? readWhole(mountTable.get()) : QByteArray()));
    // Unmounted volumes whose folder is still there.
    QSet<QString> leaving;
    QFileSystemWatcher folder{{QString::fromLatin1(volumesFolder)}};
    ListeningSocket notices{QString::fromLatin1(noticeFolder), SOCK_DGRAM};
};

VolumeWatcher::VolumeWatcher(QObject* parent)
    : QObject(parent)
    , m_source(std::make_unique<Source>())
{
    const auto reportGone = [this] {
        const auto leaving = m_source->leaving;
        for (const auto& volume : leaving) {
            if (!QFileInfo(volume).isDir()) {
                m_source->leaving.remove(volume);
                emit didUnmount(volume);
            }
        }
    };
    connect(&m_source->folder, &QFileSystemWatcher::directoryChanged, this, reportGone);

    // The kernel marks the table as changed with POLLPRI, which Qt delivers as an exception.
    if (m_source->mountTable) {
        auto* changes = new QSocketNotifier(m_source->mountTable.get(), QSocketNotifier::Exception, this);
        connect(changes, &QSocketNotifier::activated, this, [this, reportGone] {
            const auto now = volumesIn(parseMountInfo(readWhole(m_source->mountTable.get())));
            for (const auto& volume : now - m_source->volumes) {
                m_source->leaving.remove(volume);
                emit didMount(volume);
            }
            m_source->leaving += m_source->volumes - now;
            m_source->volumes = now;
            reportGone();
        });
    }

    if (m_source->notices.isOpen()) {
        auto* arrivals = new QSocketNotifier(m_source->notices.get(), QSocketNotifier::Read, this);
        connect(arrivals, &QSocketNotifier::activated, this, [this] {
            char path[4096];
            for (;;) {
                const auto size = ::recv(m_source->notices.get(), path, sizeof path, 0);
                if (size < 0)
                    return;
                const auto volume = QString::fromUtf8(path, size);
                if (isVolume(volume))
                    emit willUnmount(volume);
            }
        });
    }
}

VolumeWatcher::~VolumeWatcher() = default;

void flushVolume(const QString& path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw SystemFailure("open " + path.toStdString(), errno);
    const int status = ::syncfs(descriptor);
    const int error = errno;
    ::close(descriptor);
    if (status != 0)
        throw SystemFailure("syncfs " + path.toStdString(), error);
}
