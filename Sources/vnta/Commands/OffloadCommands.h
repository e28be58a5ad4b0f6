#pragma once

#include "VintoraCore/AgentNotes/ClaudeMemory.h"
#include "VintoraCore/Offload/DriveServers.h"
#include "VintoraCore/Offload/SiteLinkSync.h"
#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/OffloadRecord.h"
#include "vnta/Command.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <utility>

// What the offload commands drive: the offload engine and the drive database servers.
struct OffloadCommandServices {
    using Progress = std::function<void(const QString& text)>;

    std::function<QList<Domain>()> sites;
    std::function<QMap<QString, OffloadRecord>()> records;
    // The records moved together with `record`, by site name.
    std::function<QList<OffloadRecord>(const OffloadRecord& record)> groupRecords;
    std::function<QList<Domain>(const Domain& site)> membersToMove;
    std::function<void(const Domain& site, const QString& destination, OffloadMode mode, const Progress& progress)>
        offload;
    std::function<void(const Domain& site, const Progress& progress)> restore;
    std::function<void(const QString& folder)> recover;
    std::function<QList<SiteLinkReport>(bool remove)> syncSiteLinks;
    std::function<QList<std::pair<QString, ClaudeMemory::Result>>()> pinMemory;

    // The drive database servers, for `extdb`.
    std::function<void()> startServers;
    std::function<QList<DriveServers::Stopped>()> stopServers;
    std::function<bool(const QString& id)> serverRunning;
    std::function<std::optional<QString>(const QString& id)> crashReport;
    std::function<bool(const QString& id)> agentInstalled;

    static OffloadCommandServices live();
};

namespace Commands {

int offload(const Invocation& invocation, const OffloadCommandServices& services);
int restoreSite(const Invocation& invocation, const OffloadCommandServices& services);
int recoverOffload(const Invocation& invocation, const OffloadCommandServices& services);
int siteLinks(const Invocation& invocation, const OffloadCommandServices& services);
int claudeMemory(const Invocation& invocation, const OffloadCommandServices& services);
int extdb(const Invocation& invocation, const OffloadCommandServices& services);

} // namespace Commands
