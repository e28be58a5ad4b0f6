#include "vintora/Models/LiveRecipe.h"

#include "VintoraCore/Setup/BaseStack.h"
#include "VintoraCore/Setup/LiveExecutor.h"
#include "VintoraCore/Support/Background.h"

QCoro::Task<std::optional<QString>> runRecipeLive(Recipe recipe)
{
    co_return co_await background([recipe]() -> std::optional<QString> {
        LiveExecutor executor;
        const LiveSatisfaction satisfaction;
        const auto failure = RecipeRunner::run(
            recipe, executor, [&](const RecipeStep& step) { return satisfaction.isSatisfied(step); },
            [](const RecipeProgress&) {});
        return failure ? std::optional(failure->message()) : std::nullopt;
    });
}
