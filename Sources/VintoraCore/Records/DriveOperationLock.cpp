#include "VintoraCore/Records/DriveOperationLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

std::unique_ptr<DriveOperationLock> DriveOperationLock::take(const QString& file)
{
    // A folder that cannot be made shows in the open below.
    QDir().mkpath(QFileInfo(file).path());
    const int descriptor = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return nullptr;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<DriveOperationLock>(new DriveOperationLock(descriptor));
}

bool DriveOperationLock::isFree(const QString& file)
{
    return take(file) != nullptr;
}

DriveOperationLock::~DriveOperationLock()
{
    release();
}

void DriveOperationLock::release()
{
    if (m_descriptor < 0)
        return;
    ::flock(m_descriptor, LOCK_UN);
    ::close(m_descriptor);
    m_descriptor = -1;
}
