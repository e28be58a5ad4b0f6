#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/OffloadRecord.h"
#include "vintora/Controls/Dialogs.h"
#include "vintora/Models/SiteActions.h"
#include "vintora/Models/SiteSaves.h"

#include <QList>
#include <QMap>
#include <QPointer>

#include <functional>
#include <optional>

// A request to delete a site from the window: the site, the list and offload records as shown, and whether the
// request is still the latest one when its database check ends.
struct DeletionRequest {
    Domain site;
    QList<Domain> shown;
    QMap<QString, OffloadRecord> records;
    std::function<bool()> current = [] { return true; };
};

// The question for `site`: with the database that may go with it, three answers (drop it, keep it, cancel); without,
// two (delete, cancel). `dumpFolder` is where the dump before the drop goes.
Alert deletionQuestion(const Domain& site, const std::optional<QString>& database, const QString& dumpFolder);

// Asks, once the background check has found whether the site's database may be dropped with it, and deletes as
// chosen. A database is dropped only after a dump that passed its test, and the site goes only after the drop.
// Nothing when the user cancelled, the site is offloaded or a later request came first; else the save's outcome, or
// a failed one that tells why the drop kept the site. It counts among the saves asked for from the start, so that a
// quit meanwhile waits for it.
QCoro::Task<std::optional<SaveOutcome>> confirmDeletion(Dialogs* dialogs, QPointer<SiteSaves> saves,
                                                        DeletionRequest request, DeletionServices services);
