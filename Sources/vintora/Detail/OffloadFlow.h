#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/OffloadRecord.h"

#include <functional>

class Dialogs;
class QWidget;

// An offload or archive from the site actions: the preview, the destination on the drive, and the progress sheet
// while the engine works. A failure closes the sheet and is told in the window; `finished` runs after every run,
// also after a failure, so that the window reads the sites again.
void startOffload(QWidget* window, Dialogs& dialogs, const Domain& site, OffloadMode mode,
                  std::function<void()> finished);
