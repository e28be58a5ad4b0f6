#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/OffloadRecord.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class Dialogs;
class QWidget;

// The folder on the drive to offload or archive `site` to; nothing when the panel is cancelled. A folder whose path
// has a space is confirmed first, and "Choose Again" opens the panel anew.
QCoro::Task<std::optional<QString>> chooseOffloadDestination(Dialogs* dialogs, Domain site, OffloadMode mode);

// An offload or archive from the site actions: the preview, the destination on the drive, and the progress sheet
// while the engine works. A failure closes the sheet and is told in the window; `finished` runs after every run,
// also after a failure, so that the window reads the sites again.
void startOffload(QWidget* window, Dialogs& dialogs, const Domain& site, OffloadMode mode,
                  std::function<void()> finished);
