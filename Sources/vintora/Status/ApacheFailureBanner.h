#pragma once

#include "VintoraCore/Apache/ApacheConfigDiagnostics.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

// "Apache failed to restart", with the site that broke it when the diagnosis names one.
QString failureTitle(const ApacheConfigDiagnosis& diagnosis);

// The strip under the toolbar while Apache rejects its configuration: the diagnosis, its hints, and buttons to test
// again, to resolve the cause when the window knows one, to read the raw output and to dismiss. It knows neither the
// monitor nor the sites: it only emits what the user asked for.
class ApacheFailureBanner : public QWidget {
    Q_OBJECT

public:
    explicit ApacheFailureBanner(QWidget* parent = nullptr);

    // `canResolve` shows "Resolve…", which then takes the prominent place.
    void present(const ApacheConfigDiagnosis& diagnosis, bool canResolve);

    // The output popover, while it is open.
    QWidget* outputPopover() const { return m_popover; }

signals:
    void resolveRequested();
    void recheckRequested();
    void dismissRequested();

private:
    void restyle();
    void toggleOutput();

    ApacheConfigDiagnosis m_diagnosis;
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_summary;
    QVBoxLayout* m_hints;
    QPushButton* m_resolve;
    QPushButton* m_recheck;
    QPushButton* m_output;
    QPushButton* m_dismiss;
    QPointer<QWidget> m_popover;
};
