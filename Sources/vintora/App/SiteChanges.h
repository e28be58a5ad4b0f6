#pragma once

#include "VintoraCore/Records/Domain.h"
#include "vintora/Models/SiteChangeFlow.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

class WindowContext;

// The new-site and edit sheets of the window, and the saves of what they, the inspector and the detail pane change.
// Each save counts from the moment it is asked for, is told through the window's commands, and leaves the list as
// the save read it back.

void openNewSite(WindowContext& commands);
// The edit sheet over `site`, with its stored PHP settings.
void openEditSite(WindowContext& commands, const Domain& site);
// Saves an added or changed site with its PHP environment; a selected site stays selected under its new name.
QCoro::Task<> applySiteChange(QPointer<WindowContext> commands, SiteChangeRequest request);
// Saves what the inspector changed; the site keeps the PHP settings it has, under its new name too.
QCoro::Task<> applyInspectorChange(QPointer<WindowContext> commands, Domain original, Domain edited);
// Saves a site that the detail pane changed, such as its SSL; the site keeps its name.
QCoro::Task<> saveDetailEdit(QPointer<WindowContext> commands, Domain edited);
