#pragma once

#include "VintoraCore/Setup/EnvironmentHealth.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class Spinner;

// The live report over the sites, settings and PHP versions as they are on disk now; blocks.
QList<HealthCheck> currentHealthReport();

// The card of the Advanced tab that checks, when it is shown and on request, whether the stack can serve the sites.
// Without a meta-object: moc cannot read the report's header, and nothing here needs one.
class EnvironmentHealthSection : public QWidget {
public:
    explicit EnvironmentHealthSection(std::function<QList<HealthCheck>()> report = currentHealthReport,
                                      QWidget* parent = nullptr);

    bool isChecking() const { return m_checking; }
    QCoro::Task<> recheck();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    std::function<QList<HealthCheck>()> m_report;
    QList<HealthCheck> m_checks;
    bool m_checking = false;
    Spinner* m_spinner;
    QPushButton* m_recheck;
    QLabel* m_empty;
    QVBoxLayout* m_rows;
};
