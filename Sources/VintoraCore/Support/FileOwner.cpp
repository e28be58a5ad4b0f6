#include "VintoraCore/Support/FileOwner.h"

#include <QFile>

#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<char> entryBuffer(int sizeName)
{
    const long suggested = ::sysconf(sizeName);
    return std::vector<char>(suggested > 0 ? std::size_t(suggested) : 16384);
}

// Calls `use` with the password-database entry of `uid`, when there is one.
template <typename Use>
auto withAccount(uid_t uid, Use use) -> decltype(use(std::declval<const passwd&>()))
{
    auto buffer = entryBuffer(_SC_GETPW_R_SIZE_MAX);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return use(*found);
}

} // namespace

std::optional<QString> ownerName(const QString& path)
{
    struct stat status{};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return accountName(status.st_uid);
}

std::optional<QString> accountName(uid_t uid)
{
    return withAccount(uid, [](const passwd& entry) { return std::optional(QString::fromLocal8Bit(entry.pw_name)); });
}

std::optional<QString> primaryGroupName(uid_t uid)
{
    return withAccount(uid, [](const passwd& entry) { return groupName(entry.pw_gid); });
}

std::optional<QString> groupName(gid_t gid)
{
    auto buffer = entryBuffer(_SC_GETGR_R_SIZE_MAX);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return QString::fromLocal8Bit(found->gr_name);
}
