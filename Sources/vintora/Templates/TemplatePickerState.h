#pragma once

#include "VintoraCore/Records/PHPCatalog.h"
#include "VintoraCore/Templates/SiteTemplate.h"
#include "VintoraCore/Templates/TemplatePlanner.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The templates and PHP versions on offer, read once per run of the app.
namespace TemplateData {

const QList<SiteTemplate>& templates();
const QList<PHPVersion>& php();

} // namespace TemplateData

// One entry of the "Starter" picker; a template that needs PHP cannot be chosen where the Apache cannot run PHP-FPM.
struct StarterEntry {
    QString id;
    QString label;
    bool enabled = true;

    bool operator==(const StarterEntry&) const = default;
};

// "None" first, then every template.
QList<StarterEntry> starterEntries(const QList<SiteTemplate>& templates, bool supportsFPM);

// The choices of the template section of the new-site form, and the options they make. Choosing a template starts
// from its defaults; every other change makes the options afresh.
class TemplatePickerState {
public:
    using IniRow = QPair<QString, QString>;

    explicit TemplatePickerState(QList<SiteTemplate> templates = TemplateData::templates());

    const std::optional<SiteTemplate>& selection() const { return m_selection; }
    const TemplateOptions& options() const { return m_options; }
    const QString& phpChoice() const { return m_phpChoice; }
    bool showPro() const { return m_showPro; }

    // The selected template's id, or "" for none; choosing an id that no template has selects none.
    QString choice() const;
    void choose(const QString& id);
    void setPHPChoice(const QString& version);
    void setIniRows(const QList<IniRow>& rows);
    void setDatabaseName(const QString& name);
    void setServer(SiteEnvironment::Server server);
    void setShowPro(bool show) { m_showPro = show; }

    // The summary under the picker, and "Template defaults: key=value, ..." under the overrides when it has any.
    QString summary() const;
    std::optional<QString> templateDefaults() const;

private:
    void reset();
    void sync();

    QList<SiteTemplate> m_templates;
    std::optional<SiteTemplate> m_selection;
    TemplateOptions m_options;
    QString m_phpChoice;
    QList<IniRow> m_iniRows;
    QString m_databaseName;
    SiteEnvironment::Server m_server = SiteEnvironment::Server::apache;
    bool m_showPro = false;
};
