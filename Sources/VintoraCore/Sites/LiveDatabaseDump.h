#pragma once

#include "VintoraCore/Databases/DatabaseDump.h"

// The dump service of this process, over the saved site list, its project folders and the folder-rename journal.
DatabaseDump& liveDatabaseDump();
