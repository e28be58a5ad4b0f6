#pragma once

#include "VintoraCore/Appearance/ThemeToken.h"
#include "vintora/Models/RecipeRunModel.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ConfigStore;
class MailCatcherModel;
class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

// What the status row of the mail-catcher section says, from the model's picture of the catcher.
struct MailCatcherRow {
    // "Running · 3 unread", "Installed, not running" or "Not installed".
    QString status;
    ThemeToken dot;
    // "Start" or "Install & Start"; nothing while the catcher runs or without Homebrew to install it with.
    std::optional<QString> action;

    bool operator==(const MailCatcherRow&) const = default;
};

MailCatcherRow mailCatcherRow(bool installed, bool running, int unread, bool homebrew);
// The progress list shows a run that is under way or that failed, never an empty or a finished one.
bool showsInstallProgress(const RecipeRunModel& install);

// The mail catcher's section of the General tab: the switch for the PHP-FPM sites, whether Mailpit is installed and
// running with its unread count, its install or start with the steps as they run, and its web inbox. The model does
// all the work; the section only shows it and passes on what the user meant.
class MailCatcherSettings : public QWidget {
    Q_OBJECT

public:
    MailCatcherSettings(ConfigStore& config, MailCatcherModel& model, RecipeRunModel& install,
                        std::function<bool()> homebrew, QWidget* parent = nullptr);
    // Over the app's configuration and mail catcher, with the Homebrew of this Mac.
    static MailCatcherSettings* live();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* statusRow();
    QCoro::Task<> switchCatcher(bool on);
    void redraw();

    ConfigStore& m_config;
    MailCatcherModel& m_model;
    RecipeRunModel& m_install;
    std::function<bool()> m_homebrew;
    QCheckBox* m_enabled = nullptr;
    QLabel* m_dot = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_action = nullptr;
    QPushButton* m_browser = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_installError = nullptr;
    QLabel* m_resyncError = nullptr;
};
