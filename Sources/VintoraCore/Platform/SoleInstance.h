#pragma once

#include <QString>

// Makes this process the one running copy, in this account, of the application with `bundleIdentifier`: false when
// another copy holds the claim. Of two copies that start together exactly one wins, which a look at the running
// applications cannot promise, since each may see the other. The claim is an exclusive `flock` on
// ~/Library/Caches/<bundleIdentifier>/instance.lock, held until the process ends; the file names the holder's pid.
bool claimSoleInstance(const QString& bundleIdentifier);
