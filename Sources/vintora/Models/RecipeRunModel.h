#pragma once

#include "VintoraCore/Setup/Recipe.h"
#include "vintora/Controls/RecipeProgressList.h"
#include "vintora/Controls/StepState.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// How a run reaches this Mac: who carries out the steps and who tells which are done already. Both are called off
// the main thread. `live()` is the live executor and the live check.
struct RecipeServices {
    std::function<std::unique_ptr<RecipeExecuting>()> executor;
    RecipeRunner::IsSatisfied isSatisfied;

    static RecipeServices live();
};

// One screen's run of an install recipe: its steps with their states, the log, whether it runs, and why the last
// run failed. The recipe runs in the background; its reports are applied here, on the main thread, in the order it
// made them, and all of them before the run counts as ended. Main thread only.
class RecipeRunModel : public QObject {
    Q_OBJECT

public:
    struct Entry {
        RecipeStep step;
        StepState state;

        bool operator==(const Entry&) const = default;
    };

    explicit RecipeRunModel(RecipeServices services = RecipeServices::live(), QObject* parent = nullptr);

    const QList<Entry>& steps() const { return m_steps; }
    const QStringList& log() const { return m_log; }
    bool isRunning() const { return m_running; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    void appendLog(const QString& line);

    // Runs the whole recipe; whether every step ended done or done already. The log grows across runs. The caller
    // starts no second run while one is under way.
    QCoro::Task<bool> run(Recipe recipe);
    // Marks each step done already or pending, from a live look; runs nothing, and clears the error. A look that
    // is no longer `wanted` when it ends changes nothing, so that a slow one cannot overwrite what came after it.
    QCoro::Task<> check(Recipe recipe, std::function<bool()> wanted = [] { return true; });

    // The steps as a progress list shows them.
    QList<ProgressRow> rows() const;

signals:
    void changed();

private:
    void apply(const RecipeProgress& progress);
    void setRunning(bool running);

    RecipeServices m_services;
    QList<Entry> m_steps;
    QStringList m_log;
    bool m_running = false;
    std::optional<QString> m_errorMessage;
};

// Keeps `list` showing `model`, for as long as both live.
void showModel(RecipeProgressList& list, const RecipeRunModel& model);
