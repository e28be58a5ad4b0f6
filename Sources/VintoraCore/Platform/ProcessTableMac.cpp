/*
 * Answers process questions from two kernel interfaces: sysctl process records give names and
 * start times, libproc gives program paths and working folders. Nothing is kept between calls, so
 * a process may end between two questions about it.
 */
#include "VintoraCore/Platform/ProcessTable.h"

#include <vector>

#include <libproc.h>
#include <sys/sysctl.h>

namespace {

// The length is bounded by the capacity, so a field filled to its last byte without a terminator
// is not read past its end.
QString fromBuffer(const char* bytes, size_t capacity)
{
    return QString::fromUtf8(bytes, qsizetype(strnlen(bytes, capacity)));
}

std::optional<kinfo_proc> processRecord(pid_t pid)
{
    int query[] = {CTL_KERN, KERN_PROC, KERN_PROC_PID, pid};
    kinfo_proc record{};
    size_t size = sizeof record;
    // For an id that no process has, the call can succeed and leave the size at 0, so both are
    // tested.
    if (sysctl(query, 4, &record, &size, nullptr, 0) != 0 || size == 0)
        return std::nullopt;
    return record;
}

} // namespace

QList<pid_t> processIDs(const QString& name)
{
    int query[] = {CTL_KERN, KERN_PROC, KERN_PROC_ALL, 0};
    size_t size = 0;
    if (sysctl(query, 3, nullptr, &size, nullptr, 0) != 0 || size == 0)
        return {};
    // The table may grow between the two calls.
    std::vector<kinfo_proc> records(size / sizeof(kinfo_proc) + 64);
    // The size goes in as the buffer's capacity in bytes and comes back as the bytes filled in.
    size = records.size() * sizeof(kinfo_proc);
    if (sysctl(query, 3, records.data(), &size, nullptr, 0) != 0)
        return {};
    // Drops the spare records at the end, which the kernel left unfilled.
    records.resize(size / sizeof(kinfo_proc));

    QList<pid_t> ids;
    for (const auto& record : records) {
        if (record.kp_proc.p_pid > 0 && fromBuffer(record.kp_proc.p_comm, sizeof record.kp_proc.p_comm) == name)
            ids.append(record.kp_proc.p_pid);
    }
    return ids;
}

std::optional<QString> programPath(pid_t pid)
{
    char path[PROC_PIDPATHINFO_MAXSIZE] = {};
    if (proc_pidpath(pid, path, sizeof path) <= 0)
        return std::nullopt;
    return fromBuffer(path, sizeof path);
}

std::optional<QDateTime> processStartTime(pid_t pid)
{
    const auto record = processRecord(pid);
    if (!record)
        return std::nullopt;
    const auto& start = record->kp_proc.p_starttime;
    // Microseconds are cut, not rounded: 12 s and 345678 µs give 12345 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(start.tv_sec) * 1000 + start.tv_usec / 1000);
}

std::optional<QString> processWorkingFolder(pid_t pid)
{
    proc_vnodepathinfo paths{};
    if (proc_pidinfo(pid, PROC_PIDVNODEPATHINFO, 0, &paths, sizeof paths) != int(sizeof paths))
        return std::nullopt;
    const auto folder = fromBuffer(paths.pvi_cdir.vip_path, sizeof paths.pvi_cdir.vip_path);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}
