#pragma once

#include "vintora/Templates/TemplatePickerState.h"

#include <QWidget>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

// The template section of the new-site form: a starter template or none, its PHP version and the pro options. It
// keeps the choice and the options it makes; the form reads them when the site is added. The form puts its own
// php.ini editor and server choice into `proExtras()` and hands their values to `setIniRows` and `setServer`.
class TemplatePicker : public QWidget {
    Q_OBJECT

public:
    explicit TemplatePicker(bool supportsFPM, QList<SiteTemplate> templates = TemplateData::templates(),
                            QList<PHPVersion> php = TemplateData::php(), QWidget* parent = nullptr);

    const TemplatePickerState& state() const { return m_state; }
    // Where the form's php.ini editor and server choice go; shown only for a template that uses PHP.
    QVBoxLayout* proExtras() const { return m_proExtras; }
    void setIniRows(const QList<TemplatePickerState::IniRow>& rows);
    void setServer(SiteEnvironment::Server server);

signals:
    void changed();

private:
    void refresh();

    TemplatePickerState m_state;
    QList<PHPVersion> m_php;
    QComboBox* m_starter;
    QLabel* m_summary;
    QWidget* m_details;
    QComboBox* m_version;
    QToolButton* m_proToggle;
    QWidget* m_pro;
    QWidget* m_proPHP;
    QVBoxLayout* m_proExtras;
    QLabel* m_defaults;
    QLineEdit* m_database;
    QFormLayout* m_versionForm;
    QFormLayout* m_databaseForm;
};
