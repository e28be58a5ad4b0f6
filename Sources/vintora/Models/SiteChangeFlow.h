#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/SiteEnvironment.h"
#include "VintoraCore/Setup/ComposerPlatform.h"
#include "VintoraCore/Sites/SiteOperations.h"
#include "vintora/Models/SiteEnvironmentApplier.h"
#include "vintora/Models/SiteSaves.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// A site added by the new-site form or changed in the edit sheet, with its PHP environment.
struct SiteChangeRequest {
    // The site as it was when the sheet opened; nothing for a new site, which goes last in the list.
    std::optional<Domain> original;
    Domain site;
    std::optional<SiteEnvironment> environment;
};

// How it ended: the last save's outcome, for the window's usual report, and what else the user must read.
struct SiteChangeResult {
    std::optional<SaveOutcome> outcome;
    std::optional<QString> message;
};

struct SiteChangeServices {
    SiteEnvironmentApplier::Services environments = SiteEnvironmentApplier::Services::live();
    SiteEnvironmentApplier::Install install;
    std::function<bool()> supportsFPM;
    // Moves the PHP pin of the Composer project at or above `docroot` to `version` (nothing: Apache's PHP). Blocks.
    std::function<std::optional<ComposerPlatform::PinReport>(const QString& docroot,
                                                             const std::optional<QString>& version)>
        followComposer;
    // The checks of a new site, and of a changed one, under the site lock; a rename carries the pin along.
    SiteOperations::AddServices adding;
    SiteOperations::EditServices editing;
    static SiteChangeServices live();
};

// The list with the change taken back: the changed site as it was before, with its pin back under its old name, or
// gone when it was new.
SiteChange undoSiteChange(const SiteChangeRequest& request,
                          const SiteOperations::EditServices& editing = SiteOperations::EditServices::live());

// Saves the list with the change. With per-site PHP, and a new environment or one stored under either name, the PHP
// save step runs around the save: a failure there puts the stored environments back, and when the failed save had
// written files the previous list is saved again, so that nothing is left half changed without a word. After such a
// save the Composer project's PHP pin follows, and what the user must still do is in the message with the other
// warnings. A changed site that is no longer listed is not saved at all.
QCoro::Task<SiteChangeResult> saveSiteChange(QPointer<SiteSaves> saves, SiteChangeRequest request,
                                             SiteChangeServices services);
