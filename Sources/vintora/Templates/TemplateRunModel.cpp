#include "vintora/Templates/TemplateRunModel.h"

#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Templates/TemplateDatabase.h"
#include "VintoraCore/Templates/TemplateError.h"
#include "vintora/Models/ProgressRelay.h"

#include <QPointer>
#include <QScopeGuard>

namespace {

StepState stateOf(const RecipeProgress& progress)
{
    switch (progress.state) {
    case RecipeProgress::State::running:
        return {StepState::Kind::running, {}};
    case RecipeProgress::State::skipped:
        return {StepState::Kind::skipped, {}};
    case RecipeProgress::State::done:
        return {StepState::Kind::done, {}};
    case RecipeProgress::State::failed:
        return StepState::failed(progress.message);
    }
    return {};
}

// The outcome of the background part of a run.
struct Applied {
    std::optional<TemplateReport> report;
    std::optional<QString> failure;
};

} // namespace

TemplateRunServices TemplateRunServices::live()
{
    return {
        .apply =
            [](const SiteTemplate& siteTemplate, const Domain& site, const TemplateOptions& options,
               const TemplateExecutor::Progress& progress) {
                LiveTemplateDatabase database;
                return TemplateExecutor(TemplateExecutor::live(database)).apply(siteTemplate, site, options, progress);
            },
        .commit =
            [](const TemplateReport& report, const SiteTemplate& siteTemplate, const QString& siteName) {
                return TemplateApplyService::commit(SiteFiles::live(), report, siteTemplate, siteName);
            },
    };
}

TemplateRunModel::TemplateRunModel(TemplateRunServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

QCoro::Task<> TemplateRunModel::run(SiteTemplate siteTemplate, Domain domain, TemplateOptions options)
{
    BusyTracker& busy = *m_services.busy;
    const auto ending = qScopeGuard([&busy, job = busy.begin(QStringLiteral("Template"))] { busy.end(job); });
    m_steps.clear();
    m_report.reset();
    m_errorMessage.reset();
    m_finished = false;
    m_running = true;
    emit changed();

    QPointer<TemplateRunModel> self(this);
    const ProgressRelay<RecipeProgress> relay(this, [this](const RecipeProgress& progress) { apply(progress); });
    const auto applied = co_await background(
        [apply = m_services.apply, siteTemplate, domain, options, report = relay.reporter()]() -> Applied {
            try {
                return {.report = apply(siteTemplate, domain, options, report)};
            } catch (const TemplateError& error) {
                return {.report = error.kind() == TemplateError::Kind::applyFailed ? std::optional(error.report())
                                                                                   : std::nullopt,
                        .failure = error.message()};
            } catch (const Error& error) {
                return {.failure = error.message()};
            }
        });
    if (!self)
        co_return;
    relay.drain();
    m_report = applied.report;
    m_errorMessage = applied.failure;
    if (!applied.failure && applied.report) {
        m_committing = TemplateApplyService::needsSave(*applied.report, siteTemplate);
        emit changed();
        const auto committed = co_await background([commit = m_services.commit, report = *applied.report, siteTemplate,
                                                    name = domain.name] { return commit(report, siteTemplate, name); });
        if (!self)
            co_return;
        if (committed.failure)
            m_errorMessage = committed.failure->message();
        // The sheet shows the run's error alone; the save's warnings go to the app's log.
        for (const auto& warning : {committed.save.certificateWarning, committed.save.notLive})
            if (warning)
                printWarning(*warning);
    }
    end();
}

void TemplateRunModel::end()
{
    m_running = false;
    m_rollingBack = false;
    m_committing = false;
    m_finished = true;
    emit changed();
}

void TemplateRunModel::apply(const RecipeProgress& progress)
{
    if (progress.step == TemplateExecutor::rollbackStep()) {
        m_rollingBack = progress.state == RecipeProgress::State::running;
        emit changed();
        return;
    }
    if (m_steps.size() != progress.total) {
        m_steps = QList<ProgressRow>(std::max(progress.total, 0));
    }
    if (progress.index >= 0 && progress.index < m_steps.size())
        m_steps[progress.index] = {progress.step.title(), stateOf(progress)};
    emit changed();
}
