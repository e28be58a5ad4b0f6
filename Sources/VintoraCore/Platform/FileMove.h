#pragma once

#include <QString>

#include <optional>

// Renames the item at `source` to `target` on one volume, and never over something already at `target`, an empty
// folder included, which a plain rename would replace in silence. Nothing on success; the system's reason otherwise.
std::optional<QString> renameWithoutReplacing(const QString& source, const QString& target);
