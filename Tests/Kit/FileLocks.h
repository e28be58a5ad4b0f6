#pragma once

#include <QString>

// Whether another program would have to wait for the lock on `file` now. Two opens of one file are two holders to
// `flock`, also in one process.
bool lockedElsewhere(const QString& file);
