#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// The macOS accounts that count as people: a user id above 500, a home under /Users/, and not "Guest".
namespace LocalAccounts {

struct Entry {
    QString name;
    uid_t uid = 0;
    QString home;
};

// Sorted, without duplicates.
QStringList people(const QList<Entry>& entries);
// The people of this Mac's account database.
QStringList people();

} // namespace LocalAccounts
