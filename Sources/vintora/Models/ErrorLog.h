#pragma once

#include <QString>

#include <functional>
#include <optional>

// Opens a site's Apache error log with `open`, making the empty file first when Apache has written none yet. What
// keeps it from being shown, for the user: a log that is gone and cannot be made (its folder is missing, or is
// root's while several accounts share Apache), or the failure of `open`. Blocks.
std::optional<QString> openErrorLog(const QString& log, const std::function<void(const QString& path)>& open);
