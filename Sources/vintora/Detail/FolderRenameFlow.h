#pragma once

#include "VintoraCore/Drives/DriveFolderRename.h"
#include "VintoraCore/Records/FolderRenameJournal.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// What the folder-rename sheet is asked to do: rename a drive folder, or finish or roll back a rename that stopped.
struct RenameFolderRequest {
    QString folder;
    std::optional<FolderRenameJournal> journal;
    FolderRenameJournal::Direction direction = FolderRenameJournal::Direction::forward;

    bool resumes() const { return journal.has_value(); }
    // "rename <folder>", or "resume <from> forward|back".
    QString id() const;
    QString title() const;
};

// The sheet's state: the name proposed and checked against the core once it has stayed unchanged for a moment, the
// plan or refusal that came back, and the run with its steps and outcome. The check of a name that has changed
// since is dropped.
class FolderRenameFlow : public QObject {
    Q_OBJECT

public:
    // Each blocks and runs off the interface thread; the progress callback may be called from any thread.
    struct Services {
        std::function<FolderRenamePlan(const QString& folder, const QString& name)> preflight;
        std::function<void(const FolderRenamePlan& plan, bool closeSessions, const DriveFolderRename::Progress&)>
            rename;
        std::function<void(FolderRenameJournal::Direction, const DriveFolderRename::Progress&)> resume;
        std::chrono::milliseconds debounce{400};

        static Services live();
    };

    struct Outcome {
        bool done = false;
        QString message;
    };

    FolderRenameFlow(RenameFolderRequest request, Services services, QObject* parent = nullptr);

    // Proposes the name without spaces for a rename; runs a resume at once.
    void start();
    void setName(const QString& name);
    void check();
    void setCloseSessions(bool close);
    void rename();

    const QString& name() const { return m_name; }
    std::optional<QString> problem() const;
    const std::optional<FolderRenamePlan>& plan() const { return m_plan; }
    bool closeSessions() const { return m_closeSessions; }
    bool canRename() const;
    bool running() const { return m_running; }
    const QString& step() const { return m_step; }
    const std::optional<Outcome>& outcome() const { return m_outcome; }
    const RenameFolderRequest& request() const { return m_request; }

signals:
    void changed();
    // A rename, finish or roll-back has ended, either way: folder paths may have changed. `done` tells whether it
    // succeeded; one that failed has changed nothing or was rolled back.
    void ended(const QString& from, const QString& to, bool done);

private:
    void perform(QString from, QString to, QString success,
                 std::function<void(const DriveFolderRename::Progress&)> operation);

    RenameFolderRequest m_request;
    Services m_services;
    QString m_name;
    std::optional<FolderRenamePlan> m_plan;
    std::optional<QString> m_refusal;
    bool m_closeSessions = false;
    bool m_running = false;
    QString m_step;
    std::optional<Outcome> m_outcome;
    int m_checks = 0;
};
