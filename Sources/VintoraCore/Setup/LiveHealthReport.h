#pragma once

#include "VintoraCore/Records/PHPCatalog.h"
#include "VintoraCore/Setup/EnvironmentHealth.h"

#include <QList>

// The health report of this Mac for the managed sites as the stores hold them now, and the PHP versions of
// `catalog`. Blocks while it runs its commands.
QList<HealthCheck> liveHealthReport(const QList<PHPVersion>& catalog);
