#pragma once

#include <QString>

#include <optional>

// The name of the account that owns the item at `path`, a symbolic link itself rather than what it points to;
// nothing when the item cannot be read or its owner has no account.
std::optional<QString> ownerName(const QString& path);
