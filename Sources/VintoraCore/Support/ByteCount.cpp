#include "VintoraCore/Support/ByteCount.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder read through its descriptor, so that a folder renamed or replaced by a link while it is walked cannot
// lead the walk somewhere else.
class OpenFolder {
public:
    OpenFolder(int parent, const char* name, int flags = O_NOFOLLOW)
        : m_descriptor(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags))
    {
        if (m_descriptor >= 0) {
            m_listing = ::fdopendir(m_descriptor);
            if (!m_listing)
                ::close(m_descriptor);
        }
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder()
    {
        if (m_listing)
            ::closedir(m_listing);
    }

    bool isOpen() const { return m_listing != nullptr; }
    int descriptor() const { return m_descriptor; }
    const dirent* next() { return ::readdir(m_listing); }

private:
    int m_descriptor = -1;
    DIR* m_listing = nullptr;
};

struct Walk {
    const QSet<QString>& excluding;
    qint64 total = 0;

    void measure(OpenFolder& folder, const QString& path)
    {
        while (const dirent* entry = folder.next()) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            const QString itemPath = path + QFile::decodeName(name);
            if (!excluding.isEmpty() && excluding.contains(itemPath))
                continue;
            struct stat status{};
            if (::fstatat(folder.descriptor(), name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(status.st_mode)) {
                OpenFolder inner(folder.descriptor(), name);
                if (inner.isOpen())
                    measure(inner, itemPath + u'/');
            } else {
                total += status.st_size;
            }
        }
    }
};

} // namespace

qint64 fileByteSize(const QString& path)
{
    struct stat status{};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_size;
}

std::optional<qint64> directoryBytes(const QString& folder, const QSet<QString>& excluding)
{
    // The folder asked for may itself be a link (a site folder on a drive); links inside it are not followed.
    OpenFolder top(AT_FDCWD, QFile::encodeName(folder).constData(), 0);
    if (!top.isOpen())
        return std::nullopt;
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (!path.endsWith(u'/'))
        path += u'/';
    Walk walk{excluding};
    walk.measure(top, path);
    return walk.total;
}

QString formattedByteCount(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (bytes > -1000 && bytes < 1000)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);

    // Kilobytes are whole, megabytes carry one decimal and larger units two, as the Finder shows them.
    struct Unit {
        const char* name;
        int decimals;
    };
    static constexpr std::array units{Unit{"KB", 0}, Unit{"MB", 1}, Unit{"GB", 2},
                                      Unit{"TB", 2}, Unit{"PB", 2}, Unit{"EB", 2}};
    double value = double(bytes) / 1000;
    std::size_t unit = 0;
    // Move up while the rounded value would read 1000 or more in this unit.
    while (unit + 1 < units.size()) {
        const double scale = std::pow(10.0, units[unit].decimals);
        if (std::abs(std::round(value * scale) / scale) < 1000)
            break;
        value /= 1000;
        ++unit;
    }
    QString number = QLocale().toString(value, 'f', units[unit].decimals);
    if (units[unit].decimals > 0) {
        const QString point = QLocale().decimalPoint();
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(point))
            number.chop(point.size());
    }
    return number + u' ' + QLatin1String(units[unit].name);
}

QString formattedDirectorySize(const QString& folder)
{
    const auto bytes = directoryBytes(folder);
    return bytes ? formattedByteCount(*bytes) : QStringLiteral("Unknown");
}
