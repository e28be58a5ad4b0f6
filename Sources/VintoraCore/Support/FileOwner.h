#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

// The name of the account that owns the item at `path`, a symbolic link itself rather than what it points to;
// nothing when the item cannot be read or its owner has no account.
std::optional<QString> ownerName(const QString& path);

// The login name of the account with user id `uid`, and the name of its primary group; nothing when the account
// or the group has no entry.
std::optional<QString> accountName(uid_t uid);
std::optional<QString> primaryGroupName(uid_t uid);
// The name of the group with id `gid`; nothing when it has no entry.
std::optional<QString> groupName(gid_t gid);
