#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/SitesLock.h"
#include "VintoraCore/Sites/SaveRoad.h"
#include "VintoraCore/Support/Turns.h"

#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Where the window's site list lives: the vhosts file, read back after every change. Called off the main thread.
class SiteFiles {
public:
    virtual ~SiteFiles() = default;
    virtual QList<Domain> read() = 0;
    virtual void save(const QList<Domain>& domains, const SaveOptions& options) = 0;
    // Held from a save's read to the end of its write, so that another program's change made meanwhile is not
    // written over; nothing where no other program shares the list.
    virtual std::unique_ptr<SitesLock> lock() { return nullptr; }

    // The live list of ConfigFileManager, under the lock that vnta takes too.
    static SiteFiles& live();
};

// One save: its own change to the list as it is on disk when the save starts, so that a site added by another
// program meanwhile survives it. A reload has no change of its own.
struct SiteChange {
    std::function<QList<Domain>(QList<Domain>)> apply = [](QList<Domain> domains) { return domains; };
    bool authoritative = false;
    // Report a certificate that could not be updated; a reload does not.
    bool reportCertificate = true;
};

// How a save ended.
struct SaveOutcome {
    bool saved = false;
    // The list as read back afterwards, also after a failure.
    QList<Domain> sites;
    // The message of the failure, when the save failed.
    std::optional<QString> failure;
    // The failure as the core threw it, for a caller whose undo depends on what failed and what was written.
    std::exception_ptr error;
    // What Apache said when it refused to restart: the failure is then the status chip's to show.
    std::optional<QString> restartOutput;
    std::optional<QString> certificateWarning;
    // The list was stored but is not live: administrator access needs an update, or another account's sites are
    // live.
    std::optional<QString> notLive;

    // A save that never started because its window closed: nothing was written.
    static SaveOutcome closedBeforeSaving();
};

// The window's saves, one at a time in the order asked, each building on the list that the one before left. The
// interface thread only waits for them; the work runs in the background.
class SiteSaves : public QObject {
    Q_OBJECT

public:
    explicit SiteSaves(SiteFiles& files, QObject* parent = nullptr);

    QCoro::Task<SaveOutcome> save(SiteChange change);
    // Where the list is read from.
    SiteFiles& files() const { return m_files; }
    // A save is running or waiting.
    bool isBusy() const { return m_waiting > 0; }

    // Runs a save to its end; the core's errors become the outcome. Any thread.
    static SaveOutcome run(SiteFiles& files, const SiteChange& change);

signals:
    void idle();

private:
    SiteFiles& m_files;
    Turns m_turns;
    int m_waiting = 0;
};
