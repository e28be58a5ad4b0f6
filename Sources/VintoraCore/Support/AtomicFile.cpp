#include "VintoraCore/Support/AtomicFile.h"

#include "VintoraCore/Support/Error.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

constexpr char stagingMark[] = ".vnta.";

[[noreturn]] void fail(const QString& path, const QString& what, int error)
{
    throw Error(QStringLiteral("Could not write %1: %2 (%3)").arg(path, what, reason(error)), Error::Written::nothing);
}

// The descriptor of a file that is closed, and removed unless it was renamed into place, whatever happens.
class StagedFile {
public:
    StagedFile(QByteArray path, int descriptor)
        : m_path(std::move(path))
        , m_descriptor(descriptor)
    {
    }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        if (!m_renamed)
            ::unlink(m_path.constData());
    }

    int descriptor() const { return m_descriptor; }
    const QByteArray& path() const { return m_path; }
    void renamed() { m_renamed = true; }

    // close() reports the delayed write errors of some file systems (NFS, and a full disk on others), so it counts.
    int close()
    {
        const int result = ::close(m_descriptor);
        m_descriptor = -1;
        return result;
    }

private:
    QByteArray m_path;
    int m_descriptor;
    bool m_renamed = false;
};

unsigned modeFor(const QByteArray& target, std::optional<unsigned> permissions)
{
    if (permissions)
        return *permissions;
    struct stat existing{};
    if (::lstat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 07777;
    return 0644;
}

void writeAll(int descriptor, const QByteArray& content, const QString& path)
{
    const char* next = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, next, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(path, QStringLiteral("the new content could not be written"), errno);
        }
        next += written;
        left -= written;
    }
}

} // namespace

void writeAtomically(const QString& path, const QByteArray& content, std::optional<unsigned> permissions)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
    const unsigned mode = modeFor(target, permissions);

    QByteArray pattern = target + stagingMark + "XXXXXX";
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0)
        fail(path, QStringLiteral("no new file could be made beside it"), errno);
    StagedFile staged(pattern, descriptor);

    // mkstemp makes the file 0600; the mode is set on the descriptor, so the umask plays no part.
    if (::fchmod(staged.descriptor(), mode) != 0)
        fail(path, QStringLiteral("its permissions could not be set"), errno);
    writeAll(staged.descriptor(), content, path);
    if (::fsync(staged.descriptor()) != 0)
        fail(path, QStringLiteral("the new content did not reach the disk"), errno);
    if (staged.close() != 0)
        fail(path, QStringLiteral("the new content did not reach the disk"), errno);

    if (::rename(staged.path().constData(), target.constData()) != 0)
        fail(path, QStringLiteral("the new file could not be moved into place"), errno);
    staged.renamed();

    // Without this, a power cut soon after could bring back the old name's entry; the new content is in place
    // either way, so a folder that cannot be synced is no failure of the write.
    const int folderDescriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0) {
        ::fsync(folderDescriptor);
        ::close(folderDescriptor);
    }
}

bool isStagedCopyOf(const QString& name, const QString& target)
{
    const QString prefix = target + QString::fromLatin1(stagingMark);
    return name.size() == prefix.size() + 6 && name.startsWith(prefix);
}
