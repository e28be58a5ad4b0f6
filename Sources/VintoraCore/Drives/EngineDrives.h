#pragma once

#include "VintoraCore/Drives/DriveDatabases.h"
#include "VintoraCore/Drives/DriveFolderRename.h"
#include "VintoraCore/Drives/FolderRenameSystem.h"
#include "VintoraCore/Offload/DriveServers.h"

// Drive control over the offload engine of this process: its drive database servers, and what a folder rename
// carries along of the offloaded sites (links, offline pages, agent memory, document roots).
class EngineDriveDatabases final : public DriveDatabases {
public:
    EngineDriveDatabases(DriveServers& servers, DriveServerControl& control)
        : m_servers(servers)
        , m_control(control)
    {
    }

    static EngineDriveDatabases& shared();

    bool isRunning(const QString& id) const override { return m_control.isRunning(id); }
    std::optional<QString> crashReport(const QString& id) const override { return m_control.crashReport(id); }
    StopOutcome stop(const QString& id) override;
    void removeAgent(const QString& id) override { m_control.removeAgent(id); }
    void start(const QString& id, const QString& dataDir) override { m_control.start(id, dataDir, false); }
    QStringList activeWork(const QString& path) override { return m_servers.activeWork(path); }
    QList<Stopped> stopAll(const QString& path) override;

private:
    static StopOutcome outcomeOf(DriveServerControl::StopOutcome outcome);

    DriveServers& m_servers;
    DriveServerControl& m_control;
};

// The engine's part of a folder rename, for `SystemFolderRenameSystem`.
OffloadSiteHooks engineSiteHooks();

// The folder rename of this process, over the live records, drive servers, sites and processes; its records are
// read again at every call.
DriveFolderRename& engineFolderRename();
