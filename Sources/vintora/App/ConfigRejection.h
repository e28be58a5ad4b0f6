#pragma once

#include "vintora/Models/SiteChangeFlow.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <optional>

class MainWindow;
class SiteDetailPane;
class WindowCommands;
struct SaveOutcome;

// A change of the shown site that Apache refused to load: the detail pane tells it with Apache's words and offers to
// take it back. One lives beside each window's detail pane. Main thread only.
class ConfigRejection : public QObject {
    Q_OBJECT

public:
    ConfigRejection(WindowCommands& commands, SiteDetailPane& pane);

    // The window's, once its views are built.
    static ConfigRejection* of(MainWindow* window);

    // Shows the refusal when `outcome` is one and the changed site is the one shown.
    void offer(SiteChangeRequest change, const SaveOutcome& outcome);

private:
    // Saves the site as it was before the refused change, or without it when it was new.
    QCoro::Task<> revert();

    WindowCommands& m_commands;
    SiteDetailPane& m_pane;
    std::optional<SiteChangeRequest> m_change;
};
