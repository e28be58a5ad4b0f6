#pragma once

#include "VintoraCore/Sites/PermissionAuditor.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// How a repair reaches this Mac. Both block; keep them off the main thread.
struct PermissionFixServices {
    std::function<void(const QList<PermissionFinding>&)> fixAll;
    // The findings of a fresh scan of every site.
    std::function<QList<PermissionFinding>()> rescan;

    static PermissionFixServices live();
};

// How a repair ended: a report for the opener, which ends the sheet, or an error that the sheet shows itself
// because nothing was changed.
struct PermissionFixOutcome {
    std::optional<QString> report;
    bool reportIsFailure = false;
    std::optional<QString> error;

    bool operator==(const PermissionFixOutcome&) const = default;
};

// Gives every finding back to the account. A repair that changed some items but not all is reported as the failure
// it is, with what it did change, from a fresh scan: the repair skips what it must not touch without failing.
PermissionFixOutcome fixFindings(const QList<PermissionFinding>& findings, const PermissionFixServices& services);
