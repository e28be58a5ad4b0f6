#include "VintoraCore/Records/EnvironmentStore.h"

#include "Kit/Matchers.h"
#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Support/Error.h"

#include <QDir>
#include <QJsonDocument>

#include <gmock/gmock.h>

#include <functional>
#include <vector>

namespace {

const SiteEnvironment plain{"8.3", SiteEnvironment::Mode::easy, {{"memory_limit", "512M"}}};

QJsonObject storedObject(const TemporaryFolder& folder, const QString& site)
{
    return QJsonDocument::fromJson(folder.read("environments.json")).object().value(site).toObject();
}

} // namespace

TEST(EnvironmentStore, WritesOnlyWhatDiffersFromTheDefaults)
{
    TemporaryFolder folder;
    EnvironmentStore store(folder.file("environments.json"));
    store.set(plain, "shop.test");
    EXPECT_EQ(storedObject(folder, "shop.test").keys(), QStringList({"iniOverrides", "mode", "phpVersion"}));

    SiteEnvironment behindNginx = plain;
    behindNginx.server = SiteEnvironment::Server::nginx;
    behindNginx.frontController = false;
    store.set(behindNginx, "Shop.test");
    EXPECT_EQ(storedObject(folder, "Shop.test").value("server"), "nginx");
    EXPECT_EQ(storedObject(folder, "Shop.test").value("frontController"), false);

    EnvironmentStore again(folder.file("environments.json"));
    EXPECT_EQ(again.environment("shop.test"), plain);
    EXPECT_EQ(again.environment("Shop.test"), behindNginx);
    EXPECT_EQ(again.all().size(), 2);
}

TEST(EnvironmentStore, ADamagedFileIsEmptyAtStartAndNeverWipesMemory)
{
    TemporaryFolder folder;
    const QString file = folder.file("environments.json");
    for (const char* damaged :
         {R"({"a.test": {"phpVersion": "8.3", "iniOverrides": {}}})",
          R"({"a.test": {"phpVersion": "8.3", "mode": "expert", "iniOverrides": {}}})",
          R"({"a.test": {"phpVersion": "8.3", "mode": "easy", "iniOverrides": {"x": 1}}})",
          R"({"a.test": {"phpVersion": "8.3", "mode": "easy", "iniOverrides": {}, "server": "iis"}})", "not json"}) {
        SCOPED_TRACE(damaged);
        folder.write("environments.json", damaged);
        EXPECT_TRUE(EnvironmentStore(file).all().isEmpty());
    }

    QFile::remove(file);
    EnvironmentStore store(file);
    store.set(plain, "shop.test");
    folder.write("environments.json", "{broken");
    store.reload();
    EXPECT_EQ(store.environment("shop.test"), plain);

    QFile::remove(file);
    store.reload();
    EXPECT_TRUE(store.all().isEmpty());
}

TEST(EnvironmentStore, NullCountsAsMissing)
{
    TemporaryFolder folder;
    folder.write("environments.json", R"({"a.test": {"phpVersion": "8.2", "mode": "pro", "iniOverrides": {},
                                                      "server": null, "frontController": null, "other": 1}})");
    const auto environment = EnvironmentStore(folder.file("environments.json")).environment("a.test");
    ASSERT_TRUE(environment);
    EXPECT_EQ(environment->server, SiteEnvironment::Server::apache);
    EXPECT_TRUE(environment->frontController);
    EXPECT_EQ(environment->mode, SiteEnvironment::Mode::pro);
}

TEST(EnvironmentStore, RemovingRewritesTheFileEvenWhenNothingWasThere)
{
    TemporaryFolder folder;
    EnvironmentStore store(folder.file("nested/environments.json"));
    store.remove("absent.test");
    EXPECT_EQ(folder.read("nested/environments.json").trimmed(), "{\n}");
}

TEST(EnvironmentStore, NeitherChangesNorIsSavedFromWhileTheFileCannotBeRead)
{
    TemporaryFolder folder;
    EnvironmentStore store(folder.file("environments.json"));
    EXPECT_NO_THROW(store.ensureReadable()) << "no file is no settings";

    const QByteArray damaged = R"({"a.test": {"phpVersion": "7.4", "mode": "easy"}, "b.test": 1})";
    folder.write("environments.json", damaged);
    const QString refusal = "Nothing was saved: " + folder.file("environments.json")
                            + " could not be read. Restore it from a copy, or move it aside to start without PHP "
                              "settings, then save again.";
    const std::vector<std::pair<const char*, std::function<void()>>> uses{
        {"save", [&] { store.ensureReadable(); }},
        {"set", [&] { store.set(plain, "shop.test"); }},
        {"remove", [&] { store.remove("a.test"); }}};
    for (const auto& [name, use] : uses) {
        SCOPED_TRACE(name);
        try {
            use();
            FAIL() << "a damaged file passed";
        } catch (const Error& refused) {
            EXPECT_EQ(refused.message(), refusal);
            EXPECT_TRUE(refused.wroteNothing());
        }
    }
    EXPECT_EQ(folder.read("environments.json"), damaged);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"environments.json"});

    folder.write("environments.json", R"({"a.test": {"phpVersion": "7.4", "mode": "easy", "iniOverrides": {}}})");
    EXPECT_NO_THROW(store.ensureReadable());
    store.set(plain, "shop.test");
    EXPECT_EQ(store.all().keys(), QStringList({"a.test", "shop.test"}));
}

TEST(EnvironmentStore, ChangesTheFileAsAnotherProgramLeftIt)
{
    TemporaryFolder folder;
    EnvironmentStore app(folder.file("environments.json"));
    EnvironmentStore tool(folder.file("environments.json"));
    app.set(plain, "shop.test");
    tool.set(plain, "blog.test");
    app.remove("other.test");
    EXPECT_EQ(EnvironmentStore(folder.file("environments.json")).all().keys(), QStringList({"blog.test", "shop.test"}));
    EXPECT_EQ(app.all().keys(), QStringList({"blog.test", "shop.test"}));
}

TEST(EnvironmentStore, AFailedWriteIsReportedAndChangesNothing)
{
    TemporaryFolder folder;
    // A file where the folder should be: even root cannot write through it.
    folder.write("blocked", "");
    EnvironmentStore store(folder.file("blocked/environments.json"));
    try {
        store.set(plain, "shop.test");
        FAIL() << "the write cannot have worked";
    } catch (const Error& failure) {
        EXPECT_THAT(failure.message(), ContainsText("Could not save the PHP settings: "));
    }
    EXPECT_EQ(store.environment("shop.test"), std::nullopt);
    EXPECT_THROW(store.remove("shop.test"), Error);
}
