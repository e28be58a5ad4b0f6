#include "VintoraCore/Databases/LocalAccounts.h"

#include <algorithm>
#include <mutex>

#include <pwd.h>

namespace LocalAccounts {

QStringList people(const QList<Entry>& entries)
{
    QStringList names;
    for (const Entry& entry : entries)
        if (entry.uid > 500 && entry.home.startsWith(u"/Users/") && entry.name != u"Guest"
            && !names.contains(entry.name))
            names.append(entry.name);
    std::ranges::sort(names, [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return names;
}

QStringList people()
{
    // The account database's walk is one cursor for the whole process.
    static std::mutex walk;
    const std::lock_guard lock(walk);
    QList<Entry> entries;
    ::setpwent();
    while (const passwd* account = ::getpwent())
        entries.append(
            {QString::fromLocal8Bit(account->pw_name), account->pw_uid, QString::fromLocal8Bit(account->pw_dir)});
    ::endpwent();
    return people(entries);
}

} // namespace LocalAccounts
