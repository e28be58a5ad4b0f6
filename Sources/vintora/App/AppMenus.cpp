#include "vintora/App/AppMenus.h"

#include "VintoraCore/Appearance/TextScale.h"
#include "VintoraCore/Databases/MainRunLoop.h"
#include "VintoraCore/Records/OffloadRecordStore.h"
#include "vintora/App/ShellParts.h"
#include "vintora/MainWindow/MainWindow.h"
#include "vintora/Models/CommandBus.h"
#include "vintora/Theme/TextScaleStore.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace {

enum class When { always, selected, selectedOnline, selectedOffloaded };

struct Item {
    const char* menu;
    const char* title;
    std::optional<Command> command;
    QKeySequence shortcut;
    When when = When::always;
};

// An empty title stands for a divider.
const std::initializer_list<Item> items{
    {"Vintora", "Check && Run Setup…", Command::checkSetup, {}},
    {"File", "New Site…", Command::addDomain, QKeySequence(Qt::CTRL | Qt::Key_N)},
    {"File", "", std::nullopt, {}},
    {"File", "Backup Configuration…", Command::backup, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
    {"File", "Restore from Backup…", Command::restoreBackup, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)},
    {"Site", "Open in Browser", Command::openInBrowser, QKeySequence(Qt::CTRL | Qt::Key_Return), When::selected},
    {"Site", "Open in Finder", Command::openInFinder, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), When::selected},
    {"Site", "Open in Terminal", Command::openInTerminal, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T),
     When::selected},
    {"Site", "Edit Site…", Command::editDomain, QKeySequence(Qt::CTRL | Qt::Key_E), When::selected},
    {"Site", "View Error Log", Command::viewErrorLog, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), When::selected},
    {"Site", "", std::nullopt, {}},
    {"Site", "Offload to External Drive…", Command::offloadDomain, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X),
     When::selectedOnline},
    {"Site", "Restore Site from External Drive…", Command::restoreDomain,
     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U), When::selectedOffloaded},
    {"Site", "Recover Offload from Drive…", Command::recoverOffload, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K)},
    {"Site", "", std::nullopt, {}},
    {"Site", "Delete Site…", Command::removeDomain, QKeySequence(Qt::CTRL | Qt::Key_Backspace), When::selected},
    {"Server", "Reload Apache Config", Command::reloadConfig, QKeySequence(Qt::CTRL | Qt::Key_R)},
    {"Server", "Restart Apache", Command::restartApache, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},
    {"Server", "Dump All Databases", Command::dumpAll, {}},
    {"Server", "Audit Hosts File", Command::auditHosts, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H)},
    {"Server", "", std::nullopt, {}},
    {"Server", "Refresh", Command::refresh, {}},
    {"Server", "Recalculate Sizes", Command::recalculateSizes, {}},
};

QMenu* menuNamed(QMenuBar& bar, const QString& title)
{
    for (QAction* action : bar.actions()) {
        if (action->menu() && action->menu()->title() == title)
            return action->menu();
    }
    QMenu* menu = bar.addMenu(title);
    MainRunLoop::holdWhileOpen(*menu);
    return menu;
}

// Settings, Quit and the rest of what the application menu holds on a Mac.
void installApplicationItems(QMenuBar& bar, MainWindow& window, const ShellParts& parts)
{
    QMenu* vintora = menuNamed(bar, QStringLiteral("Vintora"));
    QAction* updates = new QAction(QStringLiteral("Check for Updates…"), vintora);
    updates->setMenuRole(QAction::ApplicationSpecificRole);
    vintora->insertAction(vintora->actions().value(0), updates);
    QObject::connect(updates, &QAction::triggered, [check = parts.checkForUpdates] {
        if (check)
            check();
    });
    const auto refreshUpdates = [updates, can = parts.canCheckForUpdates] { updates->setEnabled(can && can()); };
    QObject::connect(vintora, &QMenu::aboutToShow, updates, refreshUpdates);
    refreshUpdates();

    vintora->addSeparator();
    QAction* settings = vintora->addAction(QStringLiteral("Settings…"));
    settings->setMenuRole(QAction::PreferencesRole);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setEnabled(static_cast<bool>(parts.showSettings));
    QObject::connect(settings, &QAction::triggered, [show = parts.showSettings] {
        if (show)
            show();
    });
    vintora->addSeparator();
    QAction* quit = vintora->addAction(QStringLiteral("Quit Vintora"));
    quit->setMenuRole(QAction::QuitRole);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, &window, &QWidget::close);

    QMenu* help = menuNamed(bar, QStringLiteral("Help"));
    QAction* commandLine = help->addAction(QStringLiteral("Command-Line Help"));
    commandLine->setMenuRole(QAction::NoRole);
    commandLine->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Question));
    commandLine->setEnabled(static_cast<bool>(parts.showCommandLineHelp));
    QObject::connect(commandLine, &QAction::triggered, [show = parts.showCommandLineHelp] {
        if (show)
            show();
    });
    for (QAction* action : {settings, quit, commandLine})
        action->setShortcutContext(Qt::ApplicationShortcut);
}

// The inspector column of the selected site, which nothing else opens.
void installInspectorItem(QMenu& view, MainWindow& window)
{
    view.addSeparator();
    QAction* inspector = view.addAction(QStringLiteral("Show Inspector"));
    inspector->setCheckable(true);
    QObject::connect(inspector, &QAction::toggled, &window, &MainWindow::setInspectorShown);
    QObject::connect(&window, &MainWindow::inspectorShownChanged, inspector, &QAction::setChecked);
    const auto refresh = [inspector, &window] {
        const bool front = !QApplication::activeWindow() || QApplication::activeWindow() == &window;
        inspector->setEnabled(front && window.selectedDomain().has_value());
    };
    QObject::connect(&window, &MainWindow::selectionChanged, inspector, refresh);
    QObject::connect(qApp, &QApplication::focusChanged, inspector, refresh);
    refresh();
}

} // namespace

void installMenus(QMenuBar& bar, MainWindow& window, const ShellParts& parts)
{
    struct Guarded {
        QAction* action;
        When when;
    };
    auto guarded = std::make_shared<QList<Guarded>>();
    // The standard menus stand first; the app's own, Site and Server, follow View as command menus do.
    for (const char* standard : {"Vintora", "File", "View"})
        menuNamed(bar, QString::fromUtf8(standard));
    for (const Item& item : items) {
        QMenu* menu = menuNamed(bar, QString::fromUtf8(item.menu));
        if (!*item.title) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.title));
        action->setMenuRole(QAction::NoRole);
        action->setShortcut(item.shortcut);
        action->setShortcutContext(Qt::ApplicationShortcut);
        const Command command = *item.command;
        QObject::connect(action, &QAction::triggered, [command] { CommandBus::shared().post(command); });
        if (item.when != When::always)
            guarded->append({action, item.when});
    }

    // The site items follow the main window's selection, and are off while another window is in front.
    const auto refreshEnabled = [guarded, &window] {
        // Focus also moves while the window is being destroyed, when it is no main window any more.
        if (!qobject_cast<MainWindow*>(&window))
            return;
        const auto site = window.selectedDomain();
        const bool front = !QApplication::activeWindow() || QApplication::activeWindow() == &window;
        const bool offloaded = site && OffloadRecordStore::shared().records().contains(site->name);
        for (const auto& [action, when] : *guarded) {
            const bool selected = front && site.has_value();
            action->setEnabled(when == When::selected            ? selected
                               : when == When::selectedOnline    ? selected && !offloaded
                               : when == When::selectedOffloaded ? selected && offloaded
                                                                 : true);
        }
    };
    QObject::connect(&window, &MainWindow::selectionChanged, &window, refreshEnabled);
    QObject::connect(qApp, &QApplication::focusChanged, &window, refreshEnabled);
    refreshEnabled();

    QMenu* view = menuNamed(bar, QStringLiteral("View"));
    TextScaleStore& scale = TextScaleStore::shared();
    QAction* bigger =
        view->addAction(QStringLiteral("Bigger"), [&scale] { scale.setScale(TextScale::bigger(scale.scale())); });
    bigger->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    QAction* smaller =
        view->addAction(QStringLiteral("Smaller"), [&scale] { scale.setScale(TextScale::smaller(scale.scale())); });
    smaller->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    QAction* actual =
        view->addAction(QStringLiteral("Actual Size"), [&scale] { scale.setScale(TextScale::actualSize); });
    actual->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    const auto refreshSizes = [bigger, smaller, actual, &scale] {
        bigger->setEnabled(TextScale::largest > scale.scale());
        smaller->setEnabled(scale.scale() > TextScale::smallest);
        actual->setEnabled(scale.scale() != TextScale::actualSize);
    };
    QObject::connect(&scale, &TextScaleStore::changed, &window, refreshSizes);
    refreshSizes();
    installInspectorItem(*view, window);
    for (QAction* action : view->actions()) {
        action->setMenuRole(QAction::NoRole);
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    installApplicationItems(bar, window, parts);
}
