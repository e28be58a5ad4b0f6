#include "VintoraCore/Platform/SoleInstance.h"

#include "VintoraCore/Platform/Descriptor.h"

#include <QDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool claimSoleInstance(const QString& bundleIdentifier)
{
    const QString folder = QDir::homePath() + QStringLiteral("/Library/Caches/") + bundleIdentifier;
    QDir().mkpath(folder);
    Descriptor file(
        ::open((folder + QStringLiteral("/instance.lock")).toUtf8().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!file || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    const QByteArray pid = QByteArray::number(::getpid()) + '\n';
    if (::ftruncate(file.get(), 0) == 0) [[maybe_unused]]
        const auto written = ::pwrite(file.get(), pid.constData(), size_t(pid.size()), 0);
    // The lock lasts as long as the descriptor, which is kept for the life of the process.
    static Descriptor held;
    held = std::move(file);
    return true;
}
