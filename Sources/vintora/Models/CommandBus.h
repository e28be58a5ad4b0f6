#pragma once

#include <QObject>

#include <optional>

// The commands of the menus and the Dock, in their order. Menu items never call the window: they post here, and the
// main window carries each posted command out once and clears it.
enum class Command {
    addDomain,
    backup,
    restoreBackup,
    auditHosts,
    checkSetup,
    reloadConfig,
    restartApache,
    refresh,
    openInBrowser,
    openInFinder,
    openInTerminal,
    editDomain,
    viewErrorLog,
    offloadDomain,
    restoreDomain,
    recoverOffload,
    dumpAll,
    recalculateSizes,
    removeDomain,
};

// The process's mailbox of commands. A second post before the window took the first replaces it. Main thread only.
class CommandBus : public QObject {
    Q_OBJECT

public:
    static CommandBus& shared();

    const std::optional<Command>& pending() const { return m_pending; }
    void post(Command command);
    // Drops a pending command, as accepting the terms does.
    void clear();
    // The pending command, which is cleared.
    std::optional<Command> take();

signals:
    // Every post, also of the same command again.
    void posted(Command command);

private:
    std::optional<Command> m_pending;
};
