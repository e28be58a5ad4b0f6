#pragma once

#include "VintoraCore/Support/Error.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One typed step of an install recipe. The kinds are listed in the order of their JSON keys; `brewInstall` carries a
// formula and `note` a text, the others nothing.
class RecipeStep {
public:
    enum class Kind {
        installHomebrew,
        shellProfile,
        startApache,
        administratorAccess,
        brewInstall,
        configureApache,
        ensureApacheFCGI,
        startMailpit,
        startMariaDB,
        createCertificate,
        trustCertificate,
        note,
    };

    // A step without payload; `brewInstall` and `note` are made by their own functions.
    explicit RecipeStep(Kind kind);
    static RecipeStep brewInstall(const QString& formula);
    static RecipeStep note(const QString& text);

    Kind kind() const { return m_kind; }
    // The formula of `brewInstall`, the text of `note`; empty for every other kind.
    const QString& payload() const { return m_payload; }
    bool isBrewInstall(const QString& formula) const { return m_kind == Kind::brewInstall && m_payload == formula; }

    // The line that shows the step in every progress list.
    QString title() const;

    bool operator==(const RecipeStep&) const = default;

    // {"<kind>": {...}}: {"formula": ...} for `brewInstall`, {"_0": ...} for `note`, {} otherwise. Decoding throws
    // `Error` for an object with no kind or more than one, a payload that is no object, or a payload text missing.
    QJsonObject toJson() const;
    static RecipeStep fromJson(const QJsonObject& object);

private:
    RecipeStep(Kind kind, QString payload);

    Kind m_kind;
    QString m_payload;
};

// An ordered list of steps, built in code by its owner.
struct Recipe {
    QString id;
    QString title;
    QList<RecipeStep> steps;

    bool operator==(const Recipe&) const = default;

    QJsonObject toJson() const;
    // Needs all three keys; throws `Error` otherwise.
    static Recipe fromJson(const QJsonObject& object);
};

// One change of state of one step, as a progress list shows it.
struct RecipeProgress {
    enum class State { running, skipped, done, failed };

    int index = 0;
    int total = 0;
    RecipeStep step{RecipeStep::Kind::note};
    State state = State::running;
    // What the step's failure said, for `failed`.
    QString message;

    bool operator==(const RecipeProgress&) const = default;
};

// The step at `index` failed with `message`. Reads "Step <index + 1> (<title>) failed: <message>".
class RecipeError : public Error {
public:
    RecipeError(int index, RecipeStep step, QString failure);

    int index() const { return m_index; }
    const RecipeStep& step() const { return m_step; }
    const QString& failure() const { return m_failure; }

private:
    int m_index;
    RecipeStep m_step;
    QString m_failure;
};

// Carries out one step: returns when it is done, throws when it failed.
class RecipeExecuting {
public:
    virtual ~RecipeExecuting() = default;
    virtual void execute(const RecipeStep& step) = 0;
};

// Walks a recipe step by step. Whether a step is done already, and how it is done, come from the caller, so the one
// runner serves the setup, the stack check and every progress list. Nothing is undone after a failure: a second run
// skips what the first one did and so goes on at the step that failed.
namespace RecipeRunner {

using IsSatisfied = std::function<bool(const RecipeStep& step)>;
using Progress = std::function<void(const RecipeProgress& progress)>;

// Each step is asked `isSatisfied` when it is reached, so that what an earlier step made true is skipped. It
// reports `skipped`, or `running` then `done`, or `running` then `failed` and ends there. Never throws: the failure
// is returned.
std::optional<RecipeError> run(const Recipe& recipe, RecipeExecuting& executor, const IsSatisfied& isSatisfied,
                               const Progress& progress);

} // namespace RecipeRunner
