#pragma once

#include "VintoraCore/Sites/PermissionAuditor.h"
#include "vintora/Controls/Sheet.h"
#include "vintora/Setup/PermissionFix.h"

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

// The findings of an ownership audit and one way to act on them: "Fix All". A repair that did something ends the
// sheet with a report for the opener; one that changed nothing shows its error and leaves the list as it was.
class PermissionAuditSheet : public Sheet {
    Q_OBJECT

public:
    using Done = std::function<void(const QString& text, bool isFailure)>;

    PermissionAuditSheet(QList<PermissionFinding> findings, Done onDone, QWidget* window,
                         PermissionFixServices services = PermissionFixServices::live());

    void reject() override;

private:
    QWidget* findingRow(const PermissionFinding& finding);
    QCoro::Task<> fixAll();
    void setFixing(bool fixing);

    QList<PermissionFinding> m_findings;
    Done m_onDone;
    PermissionFixServices m_services;
    bool m_fixing = false;
    QWidget* m_errorRow;
    QLabel* m_error;
    QPushButton* m_close;
    QPushButton* m_fix;
    QStackedWidget* m_fixFace;
};
