#include "VintoraCore/Records/SitesLock.h"

#include "VintoraCore/Support/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// One open lock file per path in this process. A second `flock` through a new descriptor would wait for our own
// first one, so holds after the first only count up, and only the thread that holds the file may add to them.
struct Hold {
    int descriptor = -1;
    int count = 0;
};

std::recursive_mutex& holdersMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

QHash<QString, Hold>& holds()
{
    static QHash<QString, Hold> holds;
    return holds;
}

// The process-wide mutex is held for as long as the lock is, so other threads of this process wait here as other
// processes wait in `flock`.
int openAndLock(const QString& file)
{
    QDir().mkpath(QFileInfo(file).path());
    const int descriptor = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        throw Error(QStringLiteral("Could not open %1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno))),
                    Error::Written::nothing);
    while (::flock(descriptor, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        const int failure = errno;
        ::close(descriptor);
        throw Error(QStringLiteral("Could not lock %1: %2").arg(file, QString::fromLocal8Bit(std::strerror(failure))),
                    Error::Written::nothing);
    }
    return descriptor;
}

} // namespace

SitesLock::SitesLock(const QString& file)
    : m_file(file)
{
    holdersMutex().lock();
    try {
        Hold& hold = holds()[m_file];
        if (hold.count == 0)
            hold.descriptor = openAndLock(m_file);
        ++hold.count;
    } catch (...) {
        holds().remove(m_file);
        holdersMutex().unlock();
        throw;
    }
}

SitesLock::~SitesLock()
{
    Hold& hold = holds()[m_file];
    if (--hold.count == 0) {
        ::close(hold.descriptor);
        holds().remove(m_file);
    }
    holdersMutex().unlock();
}
