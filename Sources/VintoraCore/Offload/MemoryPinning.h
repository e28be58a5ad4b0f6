#pragma once

#include "VintoraCore/AgentNotes/ClaudeMemory.h"
#include "VintoraCore/Records/FolderRenameJournal.h"
#include "VintoraCore/Records/OffloadRecord.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <utility>

struct MemoryPinningOptions {
    // Pin again where the drive copy is pinned already.
    bool force = false;
    // Pin folders that an unfinished rename holds too.
    bool includingHeld = false;
};

// The pinning of one offload folder on a connected drive, named by the group or the site.
using PinnedSite = std::pair<QString, ClaudeMemory::Result>;
using PinMemory = std::function<ClaudeMemory::Result(const QString& siteRoot, const QString& localRoot,
                                                     const std::optional<QString>& docrootSubpath)>;

// Makes the drive copy of every external offload share the coding agent's memory of its original folder, one
// offload folder at a time, the first site of a group by name standing for all of it. Never throws.
QList<PinnedSite> pinClaudeMemory(const QMap<QString, OffloadRecord>& records, const FolderRenameJournalStore& journal,
                                  const MemoryPinningOptions& options, const PinMemory& pin);
