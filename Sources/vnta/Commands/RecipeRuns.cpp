#include "vnta/Commands/RecipeRuns.h"

#include "VintoraCore/Setup/EnvironmentHealth.h"
#include "vnta/Output.h"

namespace {

QString progressEnding(const RecipeProgress& progress)
{
    switch (progress.state) {
    case RecipeProgress::State::running:
        return QStringLiteral("...");
    case RecipeProgress::State::skipped:
        return QStringLiteral(": already done");
    case RecipeProgress::State::done:
        return QStringLiteral(": done");
    case RecipeProgress::State::failed:
        return ": failed: " + progress.message;
    }
    return {};
}

} // namespace

namespace Commands {

QString progressLine(const RecipeProgress& progress, int position, int count)
{
    return '[' + QString::number(position) + '/' + QString::number(count) + "] " + progress.step.title()
           + progressEnding(progress);
}

QString progressLine(const RecipeProgress& progress)
{
    return progressLine(progress, progress.index + 1, progress.total);
}

void printProgress(const RecipeProgress& progress)
{
    sayNow(progressLine(progress));
}

int sayHomebrewMissing()
{
    say("Error: Homebrew is not installed. Install it from " + EnvironmentHealth::homebrewSite + " with:");
    say("  " + EnvironmentHealth::brewInstallCommand);
    return 1;
}

} // namespace Commands
