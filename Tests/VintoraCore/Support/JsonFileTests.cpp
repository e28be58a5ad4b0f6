#include "VintoraCore/Support/JsonFile.h"

#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Support/Error.h"

#include <QJsonArray>

#include <gmock/gmock.h>

using testing::HasSubstr;

TEST(JsonFile, WritesSortedKeysAndPlainSlashesAndKeepsKeysItDoesNotKnow)
{
    TemporaryFolder folder;
    const QString path =
        folder.write("config.json", R"({"zebra": {"later": 1}, "path": "\/Users\/a\/Sites", "added": true})");

    QJsonObject config = readJsonObject(path);
    config["apacheRestart"] = "/opt/homebrew/bin/apachectl restart";
    writeJsonFile(path, config);

    const QByteArray written = folder.read("config.json");
    EXPECT_THAT(written.toStdString(), HasSubstr(R"("path": "/Users/a/Sites")"));
    EXPECT_LT(written.indexOf("added"), written.indexOf("apacheRestart"));
    EXPECT_LT(written.indexOf("path"), written.indexOf("zebra"));
    EXPECT_TRUE(written.endsWith("\n"));
    EXPECT_EQ(readJsonObject(path)["zebra"].toObject()["later"].toInt(), 1);
}

TEST(JsonFile, MakesTheFolderItWritesIn)
{
    TemporaryFolder folder;
    writeJsonFile(folder.file(".config/vintora/templates.json"), QJsonArray{"a"});
    EXPECT_EQ(readJsonFile(folder.file(".config/vintora/templates.json")), QJsonValue(QJsonArray{"a"}));
}

TEST(JsonFile, AMissingFileIsNothingAndABrokenOneAnErrorThatNamesIt)
{
    TemporaryFolder folder;
    EXPECT_EQ(readJsonFile(folder.file("missing.json")), std::nullopt);

    struct Case {
        const char* name;
        QByteArray content;
    };
    for (const auto& [name, content] : {
             Case{"cut short", R"({"a": )"},
             Case{"not json", "a = 1"},
             Case{"an array", "[1]"},
         }) {
        SCOPED_TRACE(name);
        const QString path = folder.write("broken.json", content);
        try {
            readJsonObject(path);
            ADD_FAILURE() << "read as an object";
        } catch (const Error& failure) {
            EXPECT_THAT(failure.message().toStdString(), HasSubstr(path.toStdString()));
        }
    }
    EXPECT_THROW(readJsonObject(folder.file("missing.json")), Error);
    EXPECT_THROW(readJsonFile(folder.path()), Error);
}

TEST(JsonFile, RefusesToWriteAValueThatIsNoDocument)
{
    TemporaryFolder folder;
    EXPECT_THROW(writeJsonFile(folder.file("x.json"), QJsonValue(3)), Error);
    EXPECT_EQ(readJsonFile(folder.file("x.json")), std::nullopt);
}
