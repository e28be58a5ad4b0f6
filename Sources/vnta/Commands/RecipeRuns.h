#pragma once

#include "VintoraCore/Setup/Recipe.h"

#include <QString>

#include <optional>

// What every recipe run of the tool shares: its progress lines, the missing-Homebrew lines and the live run.
namespace Commands {

// "[<position>/<count>] <title>" and the ending of the step's state: "...", ": already done", ": done" or
// ": failed: <message>". A list that hides some steps numbers the others itself.
QString progressLine(const RecipeProgress& progress, int position, int count);
// The line with the runner's own numbering.
QString progressLine(const RecipeProgress& progress);
// Prints the line of each progress report.
void printProgress(const RecipeProgress& progress);

// Where to get Homebrew and the line that installs it, as an "Error: " report; returns 1.
int sayHomebrewMissing();

// Runs the recipe on this Mac with the live steps and checks; the failure of the step that stopped it.
std::optional<RecipeError> runLiveRecipe(const Recipe& recipe, const RecipeRunner::Progress& progress);

} // namespace Commands
