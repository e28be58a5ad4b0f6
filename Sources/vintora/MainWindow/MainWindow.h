#pragma once

#include "VintoraCore/Apache/ExistingSites.h"
#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Sites/MultisiteDetector.h"
#include "vintora/Models/CommandBus.h"
#include "vintora/Models/SiteListModel.h"
#include "vintora/Models/SiteListing.h"

#include <QMainWindow>
#include <QSet>

#include <array>
#include <memory>
#include <optional>
#include <unordered_map>

class QLabel;
class QLineEdit;
class QListView;
class QSplitter;
class QStackedWidget;
class QStandardItem;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class EmptyState;
class FilterChip;
class SidebarModel;
class SiteSizeStore;
class SizeProgressBar;
class WindowDialogs;
class ApacheFailureBanner;

// The main window: the sidebar of sites, the selected site, the banners and the toolbar. It shows the site list as
// its model last read it and holds the selection by name; what the user asks for goes out as a signal, and the
// widgets only show and emit.
//
// The site detail, the mail pane, the inspector and the setup banner are brought by the views that own them, through
// the `set…` calls; until then the window shows a plain stand-in or nothing.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(SiteListModel& sites, QWidget* parent = nullptr);
    ~MainWindow() override;

    SiteListModel& sites() const { return m_sites; }
    const QList<Domain>& domains() const { return m_sites.domains(); }
    // The virtual hosts that Apache serves outside the managed block, as last read.
    const QList<ExistingSite>& unmanaged() const { return m_sites.unmanaged(); }
    std::optional<Domain> selectedDomain() const;
    WindowDialogs& dialogs() const { return *m_dialogs; }

    void setDetailPane(QWidget* pane);
    void setMailPane(QWidget* pane);
    void setInspector(QWidget* inspector);
    // The sizes of the sidebar's rows and the bar of a measurement that runs.
    void setSizes(SiteSizeStore& sizes);
    // Above the Apache failure banner; shown and hidden by its owner.
    void setSetupBanner(QWidget* banner);
    void setUnreadMail(int unread);
    // The line under the list while a dump or an import runs; nothing hides it.
    void setDatabaseStatus(const std::optional<QString>& status);
    // While a restart asked for from the toolbar runs, its button says so and takes no second click.
    void setRestarting(bool restarting);

    void setInspectorShown(bool shown);
    bool isShowingMail() const { return m_showingMail; }

    // Shows `gate` in place of the sidebar, the detail and the toolbar, until `showContent`. Meanwhile posted
    // commands wait; the content carries out the one still pending.
    void showGate(QWidget* gate);
    void showContent();
    void select(const QString& name);
    // The selected site and the banners again, as when Apache's state or a drive changed.
    void refreshDetail();

signals:
    // A command of the toolbar, the More menu or the menus and the Dock, once the window shows its content.
    void commanded(Command command);
    // From a row's menu, for the site of that row, which need not be the one selected.
    void editRequested(const Domain& site);
    void removeRequested(const Domain& site);
    void pinRequested(const QString& site, bool pinned);
    // The import of the unmanaged site named, or of any for an empty name.
    void importRequested(const QString& preselect);
    // The Apache failure banner asks to repair the sites whose folder is missing, also those left this session.
    void repairRequested();
    // The list was read again; the selection may have changed with it.
    void listLoaded();
    void selectionChanged();
    void inspectorShownChanged(bool shown);
    void mailShownChanged(bool shown);

private:
    QWidget* buildSidebar();
    QWidget* buildDumpStatus();
    QWidget* buildDetail();
    QWidget* buildPlaceholder();
    void buildToolbar();
    // The list as the model has it now; the selection stays on the site of the same name.
    void showList();
    // Works out what the sidebar needs of the list once per change of it, not at every keystroke: the order by name.
    void listChanged();
    void carryOutPendingCommand();
    void refreshList();
    // A new row for `site`, copied from the one made for it before in the same look: the list is filled again at
    // every keystroke of the search, and making a row from its site costs several times more than copying one.
    QStandardItem* siteRow(const Domain& site, bool offloaded, bool folderMissing, bool indented);
    // Folds or unfolds the group of sites that share `docroot`; the choice is kept across launches.
    void toggleGroup(const QString& docroot);
    void showSiteMenu(const QString& name, const QPoint& at);
    // Moves the site between the pinned and the other section; the vhosts file is not written.
    void togglePin(const QString& name);
    void showUnmanagedMenu(const QString& id, const QPoint& at);
    void refreshToolbar();
    void restyle();
    void toggleMail();

    SiteListModel& m_sites;
    WindowDialogs* m_dialogs;
    QList<Domain> m_sorted;
    // Each site's rows as made from `m_rowsMadeFrom`, one for each look: offloaded, folder missing, indented.
    std::unordered_map<QString, std::array<std::unique_ptr<QStandardItem>, 8>> m_siteRows;
    QList<Domain> m_rowsMadeFrom;
    std::optional<QString> m_selectedName;
    SiteFilter m_filter;
    bool m_restarting = false;
    bool m_showingMail = false;
    bool m_inspectorShown = false;
    int m_unreadMail = 0;

    QStackedWidget* m_central = nullptr;
    QToolBar* m_toolbar = nullptr;
    QSplitter* m_splitter = nullptr;
    QLineEdit* m_search = nullptr;
    FilterChip* m_sslChip = nullptr;
    QListView* m_list = nullptr;
    SidebarModel* m_model = nullptr;
    QStackedWidget* m_sidebarStack = nullptr;
    EmptyState* m_unreadableState = nullptr;
    QWidget* m_dumpStatus = nullptr;
    QLabel* m_dumpText = nullptr;
    QVBoxLayout* m_banners = nullptr;
    QStackedWidget* m_detailStack = nullptr;
    QWidget* m_inspector = nullptr;
    // The banners over the site, the caught mail or the placeholder.
    QWidget* m_detailColumn = nullptr;
    QToolButton* m_moreButton = nullptr;
    QLabel* m_detailName = nullptr;
    QLabel* m_detailPath = nullptr;
    ApacheFailureBanner* m_banner = nullptr;
    QToolButton* m_mailButton = nullptr;
    QToolButton* m_restartButton = nullptr;
    QAction* m_recalculate = nullptr;
    SizeProgressBar* m_sizeBar = nullptr;
    QWidget* m_taskItem = nullptr;
    QAction* m_taskAction = nullptr;
    QLabel* m_taskLabel = nullptr;
};
