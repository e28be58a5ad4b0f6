#include "VintoraCore/Platform/ProcessTable.h"

#include <QDir>
#include <QFile>

#include <ctime>

#include <unistd.h>

namespace {

QString procFile(pid_t pid, const char* name)
{
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1StringView(name));
}

std::optional<QByteArray> readProcFile(pid_t pid, const char* name)
{
    QFile file(procFile(pid, name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Field 22 of /proc/<pid>/stat, the start in clock ticks since boot. The command name in field 2 may hold blanks
// and parentheses, so the count starts after its last closing parenthesis.
std::optional<qint64> startTicks(const QByteArray& stat)
{
    const auto end = stat.lastIndexOf(')');
    if (end < 0)
        return std::nullopt;
    const auto fields = stat.mid(end + 2).split(' ');
    constexpr int startField = 22 - 3; // fields 1 and 2 lie before the parenthesis, and the list counts from 0
    if (fields.size() <= startField)
        return std::nullopt;
    bool ok = false;
    const auto ticks = fields[startField].toLongLong(&ok);
    return ok ? std::optional(ticks) : std::nullopt;
}

} // namespace

QList<pid_t> processIDs(const QString& name)
{
    QList<pid_t> ids;
    const auto entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const auto& entry : entries) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric || pid <= 0)
            continue;
        const auto comm = readProcFile(pid, "comm");
        if (comm && QString::fromUtf8(comm->chopped(comm->endsWith('\n') ? 1 : 0)) == name)
            ids.append(pid);
    }
    return ids;
}

std::optional<QString> programPath(pid_t pid)
{
    const auto commandLine = readProcFile(pid, "cmdline");
    if (!commandLine || commandLine->isEmpty())
        return std::nullopt; // a kernel thread, or a zombie
    const auto first = commandLine->left(commandLine->indexOf('\0'));
    if (first.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(first);
}

std::optional<QDateTime> processStartTime(pid_t pid)
{
    const auto stat = readProcFile(pid, "stat");
    const auto ticks = stat ? startTicks(*stat) : std::nullopt;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (!ticks || ticksPerSecond <= 0)
        return std::nullopt;
    // The boot moment comes from two clocks read together: /proc/stat's btime is whole seconds, too coarse to tell
    // whether a program file was written within a second of the start.
    timespec sinceBoot{};
    if (::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0)
        return std::nullopt;
    const qint64 bootMilliseconds =
        QDateTime::currentMSecsSinceEpoch() - (qint64(sinceBoot.tv_sec) * 1000 + sinceBoot.tv_nsec / 1'000'000);
    return QDateTime::fromMSecsSinceEpoch(bootMilliseconds + *ticks * 1000 / ticksPerSecond);
}

std::optional<QString> processWorkingFolder(pid_t pid)
{
    const auto target = QFile::symLinkTarget(procFile(pid, "cwd"));
    if (target.isEmpty())
        return std::nullopt;
    return target;
}
