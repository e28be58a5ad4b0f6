#pragma once

#include "VintoraCore/Records/Domain.h"
#include "vintora/Forms/SiteChangeFlow.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

class MainWindow;
class SiteSaves;

// The new-site and edit sheets of the window, and the saves of what they, the inspector and the detail pane change.
// Each save is told through the window and ends with the list read again.

void openNewSite(MainWindow& window, SiteSaves& saves);
// The edit sheet over `site`, with its stored PHP settings.
void openEditSite(MainWindow& window, SiteSaves& saves, const Domain& site);
// Saves an added or changed site with its PHP environment; a selected site stays selected under its new name.
QCoro::Task<> applySiteChange(QPointer<MainWindow> window, QPointer<SiteSaves> saves, SiteChangeRequest request);
// Saves what the inspector changed; the site keeps the PHP settings it has, under its new name too.
QCoro::Task<> applyInspectorChange(QPointer<MainWindow> window, QPointer<SiteSaves> saves, Domain original,
                                   Domain edited);
// Saves a site that the detail pane changed, such as its SSL; the site keeps its name.
QCoro::Task<> saveDetailEdit(QPointer<MainWindow> window, QPointer<SiteSaves> saves, Domain edited);
