// Runs the base-stack recipe through the core, as a setup front end does: on a Mac without Homebrew too, where
// `vnta stack install` stops and asks for Homebrew first. Prints each step's change of state on a line of its own and
// exits 1 when a step failed.
//
//   base-stack-probe PHP-VERSION
#include "VintoraCore/Records/PHPCatalog.h"
#include "VintoraCore/Setup/BaseStack.h"
#include "VintoraCore/Setup/LiveExecutor.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace {

QString stateName(const RecipeProgress& progress)
{
    switch (progress.state) {
    case RecipeProgress::State::running:
        return QStringLiteral("running");
    case RecipeProgress::State::skipped:
        return QStringLiteral("skipped");
    case RecipeProgress::State::done:
        return QStringLiteral("done");
    case RecipeProgress::State::failed:
        return "failed: " + progress.message;
    }
    return {};
}

std::optional<RecipeError> runRecipe(const QString& version)
{
    const Recipe recipe = BaseStack::recipe(version, true, PHPCatalog::load());
    LiveExecutor executor;
    const LiveSatisfaction satisfaction;
    return RecipeRunner::run(
        recipe, executor, [&](const RecipeStep& step) { return satisfaction.isSatisfied(step); },
        [](const RecipeProgress& progress) {
            std::printf("%s: %s\n", qPrintable(progress.step.title()), qPrintable(stateName(progress)));
            std::fflush(stdout);
        });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: base-stack-probe PHP-VERSION\n");
        return 64;
    }
    const QString version = QString::fromLocal8Bit(argv[1]);
    std::optional<RecipeError> failure;
    // As in the programs, the work runs off the main thread while the main thread turns the event loop.
    QThread* setup = QThread::create([&] { failure = runRecipe(version); });
    QObject::connect(setup, &QThread::finished, &app, [] { QCoreApplication::exit(0); });
    setup->start();
    QCoreApplication::exec();
    setup->wait();
    delete setup;
    if (failure) {
        std::printf("Error: %s\n", qPrintable(failure->message()));
        return 1;
    }
    return 0;
}
