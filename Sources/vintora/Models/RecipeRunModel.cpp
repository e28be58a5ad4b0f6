#include "vintora/Models/RecipeRunModel.h"

#include "VintoraCore/Setup/BaseStack.h"
#include "VintoraCore/Setup/LiveExecutor.h"
#include "VintoraCore/Setup/StackCheck.h"
#include "VintoraCore/Support/Background.h"
#include "vintora/Models/ProgressRelay.h"

#include <QPointer>

RecipeServices RecipeServices::live()
{
    return {.executor = [] { return std::make_unique<LiveExecutor>(); },
            .isSatisfied = [](const RecipeStep& step) { return LiveSatisfaction().isSatisfied(step); }};
}

RecipeRunModel::RecipeRunModel(RecipeServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

void RecipeRunModel::appendLog(const QString& line)
{
    m_log.append(line);
    emit changed();
}

void RecipeRunModel::setRunning(bool running)
{
    m_running = running;
    emit changed();
}

QCoro::Task<bool> RecipeRunModel::run(Recipe recipe)
{
    QList<Entry> pending;
    for (const RecipeStep& step : recipe.steps)
        pending.append({step, {}});
    m_steps = pending;
    m_errorMessage.reset();
    m_running = true;
    appendLog(QStringLiteral("Starting: ") + recipe.title);

    QPointer<RecipeRunModel> self(this);
    const ProgressRelay<RecipeProgress> relay(this, [this](const RecipeProgress& progress) { apply(progress); });
    auto report = relay.reporter();
    const auto failure = co_await background([recipe, services = m_services, report]() -> std::optional<RecipeError> {
        const auto executor = services.executor();
        return RecipeRunner::run(recipe, *executor, services.isSatisfied, report);
    });
    if (!self)
        co_return false;
    relay.drain();
    if (failure) {
        m_errorMessage = failure->message();
        setRunning(false);
        co_return false;
    }
    m_log.append(QStringLiteral("Finished."));
    setRunning(false);
    co_return true;
}

QCoro::Task<> RecipeRunModel::check(Recipe recipe, std::function<bool()> wanted)
{
    QPointer<RecipeRunModel> self(this);
    const auto items = co_await background(
        [recipe, isSatisfied = m_services.isSatisfied] { return StackCheck::check(recipe, isSatisfied); });
    if (!self || !wanted())
        co_return;
    QList<Entry> steps;
    for (const StackCheck::Item& item : items)
        steps.append({item.step, {item.done ? StepState::Kind::skipped : StepState::Kind::pending, {}}});
    m_steps = steps;
    m_errorMessage.reset();
    emit changed();
}

void RecipeRunModel::apply(const RecipeProgress& progress)
{
    if (progress.index < 0 || progress.index >= m_steps.size())
        return;
    const QString title = progress.step.title();
    const auto [state, line] = [&]() -> std::pair<StepState, QString> {
        switch (progress.state) {
        case RecipeProgress::State::running:
            return {{StepState::Kind::running, {}}, title + QStringLiteral("...")};
        case RecipeProgress::State::skipped:
            return {{StepState::Kind::skipped, {}}, title + QStringLiteral(": already done")};
        case RecipeProgress::State::done:
            return {{StepState::Kind::done, {}}, title + QStringLiteral(": done")};
        case RecipeProgress::State::failed:
            return {StepState::failed(progress.message), title + QStringLiteral(": failed. ") + progress.message};
        }
        return {};
    }();
    m_steps[progress.index].state = state;
    appendLog(line);
}

QList<ProgressRow> RecipeRunModel::rows() const
{
    QList<ProgressRow> rows;
    for (const Entry& entry : m_steps)
        rows.append({entry.step.title(), entry.state});
    return rows;
}

void showModel(RecipeProgressList& list, const RecipeRunModel& model)
{
    const auto refresh = [&list, &model] {
        list.setRows(model.rows());
        list.setLog(model.log());
    };
    QObject::connect(&model, &RecipeRunModel::changed, &list, refresh);
    refresh();
}
