#pragma once

#include <QObject>

class DriveActions;
class MainWindow;
class SiteListModel;
class SiteSaves;
class SiteSizeStore;
struct SaveOutcome;

// What the window's sheets and saves work on: the window with its list, its queue of saves, its sizes and its drive
// actions, and the two steps of the window's commands that they end with. `WindowCommands` is the one there is; the
// sheets and saves see it through this, so that it can open them without their seeing all of it. Main thread only.
class WindowContext : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual MainWindow& window() const = 0;
    virtual SiteListModel& sites() const = 0;
    virtual SiteSaves& saves() const = 0;
    virtual SiteSizeStore& sizes() const = 0;
    virtual DriveActions& drives() const = 0;
    // Reads the list again in the background.
    virtual void reload() = 0;
    // Tells the outcome of a save, whose list read back the window already shows; true when the save went live.
    virtual bool reportSave(const SaveOutcome& outcome) = 0;
};
