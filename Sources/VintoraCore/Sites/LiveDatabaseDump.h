#pragma once

#include "VintoraCore/Databases/DatabaseDump.h"

// The dump service of this process, over the saved site list, its project folders and the folder-rename journal.
DatabaseDump& liveDatabaseDump();

// Throws while the folder-rename journal at `journal` holds `path`: a pending rename whose old or new folder is the
// path or holds it, or a journal that cannot be read, which holds every path.
void requireNotHeldByRename(const QString& path, const QString& journal);
