#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Support/BusyTracker.h"
#include "VintoraCore/Templates/SiteTemplate.h"
#include "VintoraCore/Templates/TemplateApplyService.h"
#include "VintoraCore/Templates/TemplateExecutor.h"
#include "VintoraCore/Templates/TemplateReport.h"
#include "vintora/Controls/RecipeProgressList.h"

#include <QList>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// How a template reaches this Mac. Both block; they run off the main thread.
struct TemplateRunServices {
    // Throws `TemplateError`.
    std::function<TemplateReport(const SiteTemplate&, const Domain&, const TemplateOptions&,
                                 const TemplateExecutor::Progress&)>
        apply;
    // Points the site as listed at what the template made and saves.
    std::function<TemplateApplyService::CommitOutcome(const TemplateReport&, const SiteTemplate&,
                                                      const QString& siteName)>
        commit;
    BusyTracker* busy = &BusyTracker::shared();

    static TemplateRunServices live();
};

// One application of a template to one site, as the template sheet watches it: a row per planned change, the
// rolling back of a failure, the save that follows a success, and the report or error it ended with. The whole run,
// the save included, counts as one "Template" job, so that an update's relaunch cannot fall between the two.
// Main thread only.
class TemplateRunModel : public QObject {
    Q_OBJECT

public:
    explicit TemplateRunModel(TemplateRunServices services = TemplateRunServices::live(), QObject* parent = nullptr);

    const QList<ProgressRow>& steps() const { return m_steps; }
    const std::optional<TemplateReport>& report() const { return m_report; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool isRunning() const { return m_running; }
    bool finished() const { return m_finished; }
    bool rollingBack() const { return m_rollingBack; }
    bool committing() const { return m_committing; }

    // Never throws: the outcome is in the model.
    QCoro::Task<> run(SiteTemplate siteTemplate, Domain domain, TemplateOptions options);

signals:
    void changed();

private:
    void apply(const RecipeProgress& progress);
    void end();

    TemplateRunServices m_services;
    QList<ProgressRow> m_steps;
    std::optional<TemplateReport> m_report;
    std::optional<QString> m_errorMessage;
    bool m_running = false;
    bool m_finished = false;
    bool m_rollingBack = false;
    bool m_committing = false;
};
