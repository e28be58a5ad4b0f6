#pragma once

#include "VintoraCore/Records/SiteEnvironment.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// What the server picker asks of the system.
struct ServerPickerServices {
    // What keeps nginx from serving a site; empty when nothing does. Blocking: called off the interface thread.
    std::function<QStringList()> nginxProblems;
    // Opens the nginx setup over `window`; `finished` is called once the setup has ended, however it ended. Without
    // it the setup button is not offered.
    std::function<void(QWidget* window, std::function<void()> finished)> openNginxSetup;

    static ServerPickerServices live();
};

// Apache alone or nginx behind Apache for one site, with the front-controller setting (hidden where a template
// decides it), what nginx changes, and, while nginx is not ready, what keeps it and a way to set it up. nginx is
// checked when it is chosen and again after its setup. It writes nothing: the choice is read back by the caller.
class ServerPicker : public QWidget {
    Q_OBJECT

public:
    ServerPicker(SiteEnvironment::Server server, bool frontController, bool showFrontController,
                 ServerPickerServices services, QWidget* parent = nullptr);

    SiteEnvironment::Server server() const { return m_server; }
    bool frontController() const { return m_frontController; }
    // What the last check found; nothing before the first.
    const std::optional<QStringList>& problems() const { return m_problems; }
    QPushButton* setUpButton() const { return m_setUp; }

signals:
    void changed();

private:
    void check();
    void setUp();
    void redraw();

    SiteEnvironment::Server m_server;
    bool m_frontController;
    bool m_showFrontController;
    ServerPickerServices m_services;
    std::optional<QStringList> m_problems;
    // Which check the answer belongs to.
    int m_checks = 0;

    QComboBox* m_picker;
    QCheckBox* m_frontControllerBox;
    QWidget* m_frontControllerRow = nullptr;
    QLabel* m_note;
    QLabel* m_problemLines;
    QPushButton* m_setUp;
};
