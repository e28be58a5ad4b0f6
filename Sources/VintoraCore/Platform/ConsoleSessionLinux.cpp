#include "VintoraCore/Platform/ConsoleSession.h"

#include <QFileSystemWatcher>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr auto consoleDevice = "/dev/console";

std::optional<uid_t> consoleOwner()
{
    struct stat status{};
    if (::stat(consoleDevice, &status) != 0)
        return std::nullopt;
    return status.st_uid;
}

} // namespace

std::optional<bool> isSessionOnConsole()
{
    const auto owner = consoleOwner();
    if (!owner)
        return std::nullopt;
    return *owner == ::getuid();
}

// A change of owner is an attribute change of the device, which inotify reports. The folder is watched too, so that a
// device that is made anew is watched again.
struct ConsoleSessionWatcher::Source {
    QFileSystemWatcher watcher{{QString::fromLatin1(consoleDevice), QStringLiteral("/dev")}};
    bool wasOnConsole = isSessionOnConsole().value_or(false);
};

ConsoleSessionWatcher::ConsoleSessionWatcher(QObject* parent)
    : QObject(parent)
    , m_source(std::make_unique<Source>())
{
    const auto look = [this] {
        auto& watcher = m_source->watcher;
        if (!watcher.files().contains(QString::fromLatin1(consoleDevice)))
            watcher.addPath(QString::fromLatin1(consoleDevice));
        const bool onConsole = isSessionOnConsole().value_or(false);
        const bool arrived = onConsole && !m_source->wasOnConsole;
        m_source->wasOnConsole = onConsole;
        if (arrived)
            emit becameActive();
    };
    connect(&m_source->watcher, &QFileSystemWatcher::fileChanged, this, look);
    connect(&m_source->watcher, &QFileSystemWatcher::directoryChanged, this, look);
}

ConsoleSessionWatcher::~ConsoleSessionWatcher() = default;
