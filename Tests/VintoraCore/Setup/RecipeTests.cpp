#include "VintoraCore/Setup/Recipe.h"

#include "Kit/Matchers.h"
#include "Kit/Printing.h"

#include <QJsonDocument>

#include <gmock/gmock.h>

using testing::ElementsAre;
using State = RecipeProgress::State;
using Kind = RecipeStep::Kind;

namespace {

// Carries out steps by name: it fails the steps listed in `failing`, and records every step it was handed.
struct ScriptedExecutor final : RecipeExecuting {
    QList<RecipeStep> failing;
    QList<RecipeStep> executed;

    void execute(const RecipeStep& step) override
    {
        executed.append(step);
        if (failing.contains(step))
            throw Error("no " + step.title());
    }
};

struct Outcome {
    std::optional<RecipeError> failure;
    QList<std::pair<int, State>> reports;
};

Outcome run(const Recipe& recipe, ScriptedExecutor& executor, const QList<RecipeStep>& satisfied)
{
    Outcome result;
    result.failure = RecipeRunner::run(
        recipe, executor, [&](const RecipeStep& step) { return satisfied.contains(step); },
        [&](const RecipeProgress& progress) { result.reports.append({progress.index, progress.state}); });
    return result;
}

const Recipe five{QStringLiteral("test"),
                  QStringLiteral("Test"),
                  {RecipeStep(Kind::installHomebrew), RecipeStep::brewInstall(QStringLiteral("httpd")),
                   RecipeStep::brewInstall(QStringLiteral("mariadb")), RecipeStep(Kind::startApache),
                   RecipeStep(Kind::trustCertificate)}};

} // namespace

TEST(RecipeRunner, ReportsEachStepOnceAndStopsAtTheFirstFailure)
{
    ScriptedExecutor executor;
    executor.failing = {RecipeStep::brewInstall(QStringLiteral("mariadb"))};
    const Outcome result = run(five, executor, {RecipeStep(Kind::installHomebrew)});

    EXPECT_THAT(result.reports,
                ElementsAre(std::pair{0, State::skipped}, std::pair{1, State::running}, std::pair{1, State::done},
                            std::pair{2, State::running}, std::pair{2, State::failed}));
    EXPECT_EQ(executor.executed.size(), 2);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->index(), 2);
    EXPECT_EQ(result.failure->message(), "Step 3 (Install mariadb) failed: no Install mariadb");
}

TEST(RecipeRunner, SkipsWhatIsSatisfiedAndEndsWellOnEmptyRecipes)
{
    ScriptedExecutor executor;
    const Outcome done = run(five, executor, five.steps);
    EXPECT_FALSE(done.failure);
    EXPECT_EQ(done.reports.size(), 5);
    EXPECT_TRUE(std::ranges::all_of(done.reports, [](const auto& report) { return report.second == State::skipped; }));
    EXPECT_TRUE(executor.executed.isEmpty());

    const Outcome empty = run({QStringLiteral("none"), QStringLiteral("None"), {}}, executor, {});
    EXPECT_FALSE(empty.failure);
    EXPECT_TRUE(empty.reports.isEmpty());
}

TEST(RecipeRunner, AsksAgainForEveryStepWhenItIsReached)
{
    // Homebrew is there once its install ran, so a step that needs it and was asked before would be run in vain.
    bool brewThere = false;
    struct Installer final : RecipeExecuting {
        bool* brew;
        void execute(const RecipeStep&) override { *brew = true; }
    } installer;
    installer.brew = &brewThere;
    const Recipe recipe{
        QStringLiteral("r"), QStringLiteral("R"), {RecipeStep(Kind::installHomebrew), RecipeStep(Kind::shellProfile)}};
    QList<State> states;
    RecipeRunner::run(
        recipe, installer, [&](const RecipeStep& step) { return step.kind() == Kind::shellProfile && brewThere; },
        [&](const RecipeProgress& progress) { states.append(progress.state); });
    EXPECT_THAT(states, ElementsAre(State::running, State::done, State::skipped));
}

TEST(RecipeStep, TitlesAndJsonForm)
{
    EXPECT_EQ(RecipeStep::brewInstall(QStringLiteral("mariadb")).title(), "Install mariadb");
    EXPECT_EQ(RecipeStep::note(QStringLiteral("Rolling back…")).title(), "Rolling back…");

    for (const char* json :
         {R"({"brewInstall":{"formula":"httpd"}})", R"({"startApache":{}})", R"({"note":{"_0":"Rolling back…"}})"}) {
        SCOPED_TRACE(json);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        EXPECT_EQ(RecipeStep::fromJson(object).toJson(), object);
    }
    const Recipe decoded = Recipe::fromJson(five.toJson());
    EXPECT_EQ(decoded, five);
}

TEST(RecipeStep, RefusesObjectsThatNameNoKindOrTwo)
{
    for (const char* json : {R"({})", R"({"startApache":{},"trustCertificate":{}})", R"({"unknown":{}})"}) {
        SCOPED_TRACE(json);
        try {
            RecipeStep::fromJson(QJsonDocument::fromJson(json).object());
            ADD_FAILURE() << "decoded";
        } catch (const Error& failure) {
            EXPECT_EQ(failure.message(), "Invalid number of keys found, expected one.");
        }
    }
    EXPECT_THROW(RecipeStep::fromJson(QJsonDocument::fromJson(R"({"brewInstall":{}})").object()), Error);
    EXPECT_THROW(RecipeStep::fromJson(QJsonDocument::fromJson(R"({"startApache":true})").object()), Error);
}
