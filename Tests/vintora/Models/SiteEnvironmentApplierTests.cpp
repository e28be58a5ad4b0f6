#include "vintora/Models/SiteEnvironmentApplier.h"

#include "Kit/TemporaryFolder.h"
#include "VintoraCore/PHP/FPMError.h"
#include "vintora/Kit/AwaitTask.h"

#include <gmock/gmock.h>

#include <memory>

using namespace SiteEnvironmentApplier;
using Kind = Outcome::Kind;

namespace {

SiteEnvironment php(const QString& version)
{
    return {.phpVersion = version};
}

struct Fixture;
QCoro::Task<InstallResult> recordInstall(Fixture* f, Recipe recipe);
QCoro::Task<> recordSave(Fixture* f);

// A store in a folder of its own, a catalog of two versions of which `installed` are there, and a record of what
// the step asked for.
struct Fixture {
    TemporaryFolder folder;
    EnvironmentStore store{folder.file("environments.json")};
    QSet<QString> installed{"php@8.2"};
    QList<Recipe> installs;
    bool installSucceeds = true;
    int saves = 0;
    int resyncs = 0;
    std::exception_ptr saveFailure;
    std::exception_ptr resyncFailure;

    Services services()
    {
        return {.store = &store,
                .catalog = [] { return QList<PHPVersion>{{"8.3", "php@8.3"}, {"8.2", "php@8.2"}}; },
                .isInstalled = [this](const QString& formula) { return installed.contains(formula); },
                .resyncPools =
                    [this] {
                        ++resyncs;
                        if (resyncFailure)
                            std::rethrow_exception(resyncFailure);
                    }};
    }

    Outcome apply(std::optional<SiteEnvironment> env, const QString& name, std::optional<QString> previous = {})
    {
        return awaitTask(SiteEnvironmentApplier::apply(
            std::move(env), name, std::move(previous), services(),
            [this](Recipe recipe) { return recordInstall(this, std::move(recipe)); },
            [this] { return recordSave(this); }));
    }
};

QCoro::Task<InstallResult> recordInstall(Fixture* f, Recipe recipe)
{
    f->installs.append(recipe);
    co_return f->installSucceeds ? InstallResult{.succeeded = true} : InstallResult{};
}

QCoro::Task<> recordSave(Fixture* f)
{
    ++f->saves;
    if (f->saveFailure)
        std::rethrow_exception(f->saveFailure);
    co_return;
}

QCoro::Task<InstallResult> installed(Recipe)
{
    co_return InstallResult{.succeeded = true};
}

QCoro::Task<> countSave(int* saves)
{
    ++*saves;
    co_return;
}

} // namespace

TEST(SiteEnvironmentApplier, ARenameMovesTheEntryAndNoPHPRemovesBoth)
{
    Fixture f;
    f.store.set(php("8.2"), "old.test");
    f.store.set(php("8.2"), "new.test");
    EXPECT_EQ(f.apply(std::nullopt, "new.test", "old.test"), Outcome{});
    EXPECT_EQ(f.store.all(), (QMap<QString, SiteEnvironment>{}));
    EXPECT_EQ(f.saves, 1);

    f.store.set(php("8.2"), "old.test");
    EXPECT_EQ(f.apply(php("8.2"), "new.test", "old.test").kind, Kind::saved);
    EXPECT_EQ(f.store.all(), (QMap<QString, SiteEnvironment>{{"new.test", php("8.2")}}));
    EXPECT_TRUE(f.installs.isEmpty());
}

TEST(SiteEnvironmentApplier, InstallsAMissingVersionFirstAndStopsWhenThatFails)
{
    Fixture f;
    EXPECT_EQ(f.apply(php("8.3"), "shop.test").kind, Kind::saved);
    ASSERT_EQ(f.installs.size(), 1);
    EXPECT_EQ(f.installs[0].id, "php-8.3");
    EXPECT_EQ(f.installs[0].title, "Install PHP 8.3");
    EXPECT_EQ(f.installs[0].steps, QList<RecipeStep>{RecipeStep::brewInstall("php@8.3")});

    Fixture failing;
    failing.installSucceeds = false;
    EXPECT_EQ(failing.apply(php("8.3"), "shop.test"),
              (Outcome{.kind = Kind::rolledBack, .message = "PHP install failed.", .configWritten = false}));
    EXPECT_EQ(failing.saves, 0);
    EXPECT_TRUE(failing.store.all().isEmpty());

    // A version outside the catalog is not looked up.
    Fixture unknown;
    EXPECT_EQ(unknown.apply(php("9.9"), "shop.test").kind, Kind::saved);
    EXPECT_TRUE(unknown.installs.isEmpty());
}

TEST(SiteEnvironmentApplier, AFailureOfOtherSitesVersionsKeepsTheChange)
{
    Fixture f;
    f.saveFailure = std::make_exception_ptr(FPMError::failedVersions({{"7.4", "pool test failed"}}));
    const Outcome outcome = f.apply(php("8.2"), "shop.test");
    EXPECT_EQ(outcome.kind, Kind::savedWithWarning);
    EXPECT_THAT(outcome.message.toStdString(),
                testing::StartsWith("The site was saved, but PHP-FPM could not be updated for another PHP version, "
                                    "so sites using it may not work: "));
    EXPECT_EQ(f.store.environment("shop.test"), php("8.2"));
}

TEST(SiteEnvironmentApplier, AFailureOfItsOwnVersionPutsBothEntriesBack)
{
    Fixture f;
    f.store.set(php("8.2"), "old.test");
    f.saveFailure = std::make_exception_ptr(FPMError::failedVersions({{"8.2", "pool test failed"}}));
    const Outcome outcome = f.apply(php("8.2"), "new.test", "old.test");
    EXPECT_EQ(outcome.kind, Kind::rolledBack);
    EXPECT_TRUE(outcome.configWritten);
    EXPECT_EQ(f.store.all(), (QMap<QString, SiteEnvironment>{{"old.test", php("8.2")}}));
    // The caller saves the previous list again, which syncs the pools itself.
    EXPECT_EQ(f.resyncs, 0);
}

TEST(SiteEnvironmentApplier, ASaveThatWroteNothingBringsThePoolsBackToo)
{
    Fixture f;
    f.store.set(php("8.2"), "shop.test");
    f.saveFailure = std::make_exception_ptr(FPMError::brewMissing());
    const Outcome outcome = f.apply(php("8.3"), "shop.test");
    EXPECT_EQ(outcome.kind, Kind::rolledBack);
    EXPECT_FALSE(outcome.configWritten);
    EXPECT_EQ(f.store.environment("shop.test"), php("8.2"));
    EXPECT_EQ(f.resyncs, 1);

    f.resyncFailure = std::make_exception_ptr(Error("php-fpm did not start"));
    EXPECT_EQ(f.apply(php("8.3"), "shop.test").message,
              FPMError::brewMissing().message()
                  + "\n\nRestoring the previous configuration also failed: php-fpm did not start");
}

TEST(SiteEnvironmentApplier, AnUnwritableStoreSavesNothing)
{
    Fixture f;
    f.folder.write("blocked", "a file where the store's folder should be");
    EnvironmentStore blocked(f.folder.file("blocked/environments.json"));
    Services services = f.services();
    services.store = &blocked;
    int saves = 0;
    const Outcome outcome = awaitTask(SiteEnvironmentApplier::apply(php("8.2"), "shop.test", std::nullopt, services,
                                                                    installed, [&saves] { return countSave(&saves); }));
    EXPECT_EQ(outcome.kind, Kind::rolledBack);
    EXPECT_FALSE(outcome.configWritten);
    EXPECT_THAT(outcome.message.toStdString(), testing::StartsWith("The PHP settings could not be saved: "));
    EXPECT_EQ(saves, 0);
}
