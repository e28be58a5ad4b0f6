#pragma once

#include "VintoraCore/Offload/DriveServers.h"
#include "VintoraCore/Offload/MemoryPinning.h"
#include "VintoraCore/Offload/OffloadManager.h"
#include "VintoraCore/Offload/OffloadServices.h"
#include "VintoraCore/Offload/SiteLinkSync.h"
#include "VintoraCore/Records/Domain.h"

#include <QList>
#include <QString>

#include <memory>

// The offload engine of this process, over the live site list, database servers, dumps and settings: what the
// three programs call. Every operation blocks while it works.
class OffloadEngine {
public:
    static OffloadEngine& shared();

    OffloadManager& manager() { return m_manager; }
    DriveServers& servers() { return *m_servers; }
    DriveServerControl& control() { return *m_control; }

    QList<Domain> membersToMove(const Domain& site) const;
    void offload(const Domain& site, const QString& destination, OffloadMode mode);
    void restore(const Domain& site);
    void recoverOffload(const QString& folder);
    void markManuallyRestored(const QString& site);
    QList<SiteLinkReport> syncSiteLinks(bool remove, bool includingHeld);
    QList<PinnedSite> pinClaudeMemory(const MemoryPinningOptions& options);

private:
    OffloadEngine();

    OffloadManager& m_manager;
    std::unique_ptr<OffloadDatabases> m_databases;
    std::unique_ptr<DriveServerControl> m_control;
    std::unique_ptr<DriveServers> m_servers;
    OffloadSurroundings m_surroundings;
};
