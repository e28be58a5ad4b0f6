#pragma once

#include "vintora/Models/SiteSizeStore.h"

#include <QObject>

class MainWindow;
class WindowCommands;
class MailPane;
class SetupBanner;
class SiteDetailPane;
class SiteInspector;
class StackStatusModel;

// The views that the main window shows from the folders above it: the site detail with its log pane and sizes, the
// mail pane with the unread badge, the inspector and the setup banner, and the parts that open the window's sheets.
// Each view follows the window's selection; what it asks for goes to the window's commands. The site detail and the
// mail pane are built when they are first shown, so that the window's first paint waits for neither. Main thread only.
class WindowViews : public QObject {
    Q_OBJECT

public:
    explicit WindowViews(WindowCommands& commands);

private:
    SiteDetailPane& detail();
    void connectDetailActions();
    void watchMail();
    MailPane& mail();
    void buildInspector();
    void buildSetupBanner();
    // Sizes are measured again for every read of the list and every change of the offload records, not for every
    // click in the sidebar.
    void watchSizes();
    void showSelection();
    void showMail();
    void refreshUnreadMail();

    WindowCommands& m_commands;
    MainWindow& m_window;
    SiteSizeStore& m_sizes;
    SiteDetailPane* m_detail = nullptr;
    MailPane* m_mail = nullptr;
    SiteInspector* m_inspector = nullptr;
    StackStatusModel* m_stack = nullptr;
};
