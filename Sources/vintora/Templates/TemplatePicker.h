#pragma once

#include "vintora/Forms/ServerPicker.h"
#include "vintora/Forms/TemplateSection.h"
#include "vintora/Templates/TemplatePickerState.h"

#include <functional>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class PHPIniEditor;

// The template section of the new-site form: a starter template or none, its PHP version and the pro options
// (php.ini overrides and the server for a template that uses PHP, the database name for one that needs a database).
// It keeps the choice and the options it makes; the form reads them when the site is added.
class TemplatePicker : public TemplateSection {
    Q_OBJECT

public:
    // `supportsFPM` is asked again each time the starters are shown.
    explicit TemplatePicker(std::function<bool()> supportsFPM,
                            QList<SiteTemplate> templates = TemplateData::templates(),
                            QList<PHPVersion> php = TemplateData::php(),
                            ServerPickerServices server = ServerPickerServices::live(), QWidget* parent = nullptr);

    const TemplatePickerState& state() const { return m_state; }
    std::optional<SiteTemplate> selection() const override { return m_state.selection(); }
    TemplateOptions options() const override { return m_state.options(); }

private:
    // The entries' labels and whether each can be chosen; the rows and the choice stay.
    void fillStarters();
    void refresh();
    // Back to the defaults of a newly chosen template: no overrides, no database name, Apache.
    void clearProOptions();

    TemplatePickerState m_state;
    QList<SiteTemplate> m_templates;
    std::function<bool()> m_supportsFPM;
    QList<PHPVersion> m_php;
    QComboBox* m_starter;
    QLabel* m_summary;
    QWidget* m_details;
    QComboBox* m_version;
    QToolButton* m_proToggle;
    QWidget* m_pro;
    QWidget* m_proPHP;
    ServerPickerServices m_serverServices;
    PHPIniEditor* m_ini;
    ServerPicker* m_server = nullptr;
    QVBoxLayout* m_proPHPLayout;
    QLabel* m_defaults;
    QLineEdit* m_database;
    QFormLayout* m_versionForm;
    QFormLayout* m_databaseForm;
};
