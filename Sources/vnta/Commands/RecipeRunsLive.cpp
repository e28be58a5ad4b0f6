#include "VintoraCore/Setup/BaseStack.h"
#include "VintoraCore/Setup/LiveExecutor.h"
#include "vnta/Commands/RecipeRuns.h"

namespace Commands {

std::optional<RecipeError> runLiveRecipe(const Recipe& recipe, const RecipeRunner::Progress& progress)
{
    LiveExecutor executor;
    const LiveSatisfaction satisfaction;
    return RecipeRunner::run(
        recipe, executor, [&](const RecipeStep& step) { return satisfaction.isSatisfied(step); }, progress);
}

} // namespace Commands
