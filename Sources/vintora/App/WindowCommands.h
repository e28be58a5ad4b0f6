#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Sites/SiteRoad.h"
#include "vintora/App/WindowContext.h"
#include "vintora/Models/CommandBus.h"

#include <QSet>
#include <qcoro/qcorotask.h>

class DatabaseActions;
class DriveActions;
class MainWindow;
class SiteListModel;
class SiteSaves;
class SiteSizeStore;
class StartUp;

// What the main window's toolbar, menus, rows and detail pane ask for, carried out: the sheets, the saves with the
// list that each read back, the dumps and the drive work, and the start-up sequence. The window only emits; this is
// where its signals lead. Main thread only.
class WindowCommands : public WindowContext {
    Q_OBJECT

public:
    WindowCommands(MainWindow& window, SiteListModel& sites, SiteSaves& saves, SiteSizeStore& sizes);

    MainWindow& window() const override { return m_window; }
    SiteListModel& sites() const override { return m_sites; }
    SiteSaves& saves() const override { return m_saves; }
    SiteSizeStore& sizes() const override { return m_sizes; }
    // The dumps and imports of the window, which the site detail starts too.
    DatabaseActions& databases() const { return *m_databases; }
    // Offloading, restoring and recovering, which the offload sheets and the site detail start too.
    DriveActions& drives() const override { return *m_drives; }
    StartUp& startUp() const { return *m_startUp; }

    // The start-up sequence and the watching of the system, once the window shows its content.
    void begin();
    void carryOut(Command command);
    // A command of the site's own, from the detail pane that shows it or for the selected site.
    void carryOut(Command command, const Domain& site);
    // Reads the list again in the background.
    void reload() override;
    // Offers to repair the sites whose folder went missing, but those the user chose to leave this session.
    QCoro::Task<> runHealthCheck();
    // Tells the outcome of a save, whose list read back the window already shows: a refused restart on the status
    // chip and then the missing folders, another failure or a certificate that could not be updated in a dialog.
    // True when the save went live.
    bool reportSave(const SaveOutcome& outcome) override;

signals:
    // A volume came or went: what is shown of the sites on it, their sizes and their drive state, is stale.
    void volumesChanged();
    // The setup steps still missing, behind the setup banner, may have changed.
    void stackStatusStale();

private:
    void watchTheSystem();
    void connectWindow();
    void openErrorLog(const Domain& site);
    void showFailure(const QString& message);
    QCoro::Task<> reloadConfig(bool announceRestart, SiteChange change = {.reportCertificate = false});
    QCoro::Task<> confirmAndDelete(Domain site);
    QCoro::Task<> pin(QString site, bool pinned);
    QCoro::Task<> auditHosts();
    QCoro::Task<> backUp();
    QCoro::Task<> restoreBackup();

    MainWindow& m_window;
    SiteListModel& m_sites;
    SiteSaves& m_saves;
    SiteSizeStore& m_sizes;
    DatabaseActions* m_databases;
    DriveActions* m_drives;
    StartUp* m_startUp;
    QSet<QString> m_ignoredMissing;
    bool m_begun = false;
    // Counts the deletions asked for, so that only the latest one's question is shown.
    quint64 m_deletionRequests = 0;
};
