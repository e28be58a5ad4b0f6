#pragma once

#include <QWidget>

#include <optional>

class CLIManager;
class ConfigStore;
class QLabel;
class QPushButton;
class SettingField;
class Updater;

// The first settings tab: the command-line tool, updates, the setup, the mail catcher, Apache's paths and commands
// with their presets, and Apache's error log.
class GeneralTab : public QWidget {
    Q_OBJECT

public:
    // `mailCatcher` is the mail catcher's section, shown between the setup and Apache's paths.
    GeneralTab(ConfigStore& config, CLIManager& tool, Updater& updater, QWidget* mailCatcher = nullptr,
               QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* toolSection();
    QWidget* setupSection();
    QWidget* apacheSection();
    QWidget* logSection();
    void refreshTool();
    void refreshFields();
    void runToolAction(bool install);

    ConfigStore& m_config;
    CLIManager& m_tool;
    std::optional<QString> m_toolError;
    QWidget* m_installed = nullptr;
    QPushButton* m_install = nullptr;
    QLabel* m_toolErrorLine = nullptr;
    SettingField* m_vhosts = nullptr;
    SettingField* m_restart = nullptr;
    SettingField* m_mysqlData = nullptr;
};
