#pragma once

#include "VintoraCore/Apache/ExistingSites.h"
#include "VintoraCore/Records/Domain.h"
#include "vintora/Detail/SiteHealthPlan.h"
#include "vintora/Forms/SiteChangeFlow.h"
#include "vintora/Models/CommandBus.h"
#include "vintora/Models/SiteListing.h"

#include <QMainWindow>
#include <QSet>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QStandardItemModel;
class QToolButton;
class FilterChip;
class SiteSaves;
class WindowDialogs;
class ApacheStatusMonitor;
class ApacheFailureBanner;
class SiteDetailPane;
class MailPane;
class SiteInspector;
class SiteSizeStore;
struct SaveOutcome;

// The main window: the sidebar of sites, the selected site, the banners and the toolbar. It holds the list as last
// read and the selection by name, and hands every change to a flow; the widgets only show and emit.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(SiteSaves& saves, QWidget* parent = nullptr);

    const QList<Domain>& domains() const { return m_domains; }
    std::optional<Domain> selectedDomain() const;
    WindowDialogs& dialogs() const { return *m_dialogs; }

    // Reads the list again and keeps the selection on the site of the same name.
    void loadDomains();
    void select(const QString& name);
    void handleCommand(Command command);

signals:
    void selectionChanged();

private:
    QWidget* buildSidebar();
    QWidget* buildDetail();
    void buildToolbar();
    void refreshList();
    // Folds or unfolds the group of sites that share `docroot`; the choice is kept across launches.
    void toggleGroup(const QString& docroot);
    void showSiteMenu(const QString& name, const QPoint& at);
    void showUnmanagedMenu(const QString& id, const QPoint& at);
    void refreshDetail();
    void restyle();

    QCoro::Task<> reloadConfig(bool announceRestart);
    QCoro::Task<> confirmAndDelete(Domain site);
    QCoro::Task<> auditHosts();
    void openInBrowser(const Domain& site);
    // The selected site in the detail pane, with a log pane of its own when it is another site.
    void showSite(const Domain& site);
    void connectDetailPane();
    // Saves a site that the detail pane changed; the site keeps its name.
    QCoro::Task<> saveEdit(Domain edited);
    void report(const SaveOutcome& outcome);
    // A change of the shown site that Apache refused: told in the detail pane, which offers to take it back.
    void showRejection(SiteChangeRequest change, const SaveOutcome& outcome);
    QCoro::Task<> revertRejected();
    void openNewSite();
    // The mail pane in place of the site, with the sites it may filter by and those whose mail survives.
    void showMail();
    void refreshMailBadge();
    void openEditSite(const Domain& site);
    QCoro::Task<> applySiteChange(SiteChangeRequest request);
    QSet<QString> offloadedNames() const;
    // The sites whose folder is missing, less those the user left for later.
    QList<MissingSite> missingNow() const;
    QCoro::Task<> repairMissing(SiteHealthPlan::Decisions decisions);
    void showFailure(const QString& message);

    SiteSaves& m_saves;
    WindowDialogs* m_dialogs;
    QList<Domain> m_domains;
    QList<ExistingSite> m_unmanaged;
    std::optional<QString> m_selectedName;
    SiteFilter m_filter;
    bool m_restarting = false;

    QLineEdit* m_search = nullptr;
    FilterChip* m_sslChip = nullptr;
    QListView* m_list = nullptr;
    QStandardItemModel* m_model = nullptr;
    QStackedWidget* m_sidebarStack = nullptr;
    QStackedWidget* m_detailStack = nullptr;
    SiteSizeStore* m_sizes;
    SiteDetailPane* m_detailPane = nullptr;
    MailPane* m_mailPane = nullptr;
    SiteInspector* m_inspector = nullptr;
    QSet<QString> m_ignoredMissing;
    std::optional<SiteChangeRequest> m_rejectedChange;
    QToolButton* m_inspectorButton = nullptr;
    QToolButton* m_mailButton = nullptr;
    ApacheFailureBanner* m_banner = nullptr;
    QToolButton* m_restartButton = nullptr;
};
