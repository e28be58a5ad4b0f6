#pragma once

#include "vintora/Controls/Sheet.h"
#include "vintora/Models/SiteImportModel.h"

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class Spinner;

// "Sites Already on This Mac": the sites Apache serves outside the managed list, each ticked, or not tickable with
// the reason it stays as it is, and the import of the ticked ones. It closes itself after an import and hands the
// imported sites to `onImported`; it cannot be closed while it imports.
class ImportSitesSheet : public Sheet {
    Q_OBJECT

public:
    ImportSitesSheet(QList<Domain> existing, const std::optional<QString>& preselected,
                     std::function<void(const QList<Domain>&)> onImported, QWidget* window,
                     SiteImportServices services = SiteImportServices::live());

    SiteImportModel& model() { return m_model; }
    void reject() override;

private:
    QWidget* row(const ExistingSite& site);
    void rebuildRows();
    void refresh();
    QCoro::Task<> runImport();

    SiteImportModel m_model;
    std::function<void(const QList<Domain>&)> m_onImported;
    QVBoxLayout* m_rows;
    QWidget* m_error;
    QLabel* m_errorText;
    QPushButton* m_notNow;
    Spinner* m_spinner;
    QPushButton* m_import;
};
