#include "VintoraCore/AgentNotes/AgentNotes.h"

#include "Kit/TemporaryFolder.h"
#include "VintoraCore/AgentNotes/ClaudeMemory.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

TEST(AgentNotes, WritesItsOwnNoteAndLeavesEveryOtherFileAlone)
{
    TemporaryFolder folder;
    EXPECT_THAT(AgentNotes::write(folder.path()), ElementsAre("AGENTS.md", "GEMINI.md"));
    EXPECT_EQ(folder.read("AGENTS.md"), AgentNotes::text().toUtf8());
    EXPECT_TRUE(AgentNotes::text().endsWith("safe to delete.\n"));
    EXPECT_THAT(AgentNotes::write(folder.path()), ElementsAre());

    struct Case {
        const char* name;
        QByteArray content;
        bool replaced;
    };
    const QByteArray marker = AgentNotes::marker.toUtf8();
    for (const auto& [name, content, replaced] : {
             Case{"an older note", marker + "\n# Old note\n", true},
             Case{"the user's own", "# My agents\n", false},
             Case{"the marker further down", "# Mine\n" + marker + "\n", false},
             Case{"the note with the user's lines below", AgentNotes::text().toUtf8() + "Use pnpm.\n", false},
             Case{"not UTF-8", marker + "\n\xff\xfe", false},
         }) {
        SCOPED_TRACE(name);
        folder.write("AGENTS.md", content);
        EXPECT_EQ(AgentNotes::write(folder.path()), replaced ? QStringList{"AGENTS.md"} : QStringList{});
        EXPECT_EQ(folder.read("AGENTS.md"), replaced ? AgentNotes::text().toUtf8() : content);
    }
    EXPECT_TRUE(AgentNotes::isHandled(folder.path()));
    QFile::remove(folder.file("GEMINI.md"));
    EXPECT_FALSE(AgentNotes::isHandled(folder.path()));
}

// A site moved to a drive folder, whose original path was /…/Users/me/Sites/shop, with its own git repository.
struct Pinning : testing::Test {
    TemporaryFolder folder;
    QString home = folder.file("home");
    QString site = folder.file("drive/shop/site");
    QString local = folder.file("home/Sites/shop");

    void SetUp() override
    {
        QDir().mkpath(site + "/.git/info");
        QDir().mkpath(home + "/Sites");
        folder.write("drive/shop/site/public/index.php", "<?php");
    }

    QJsonObject settings(const QString& folderPath) const
    {
        QFile file(folderPath + "/.claude/settings.local.json");
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }
};

TEST_F(Pinning, PointsTheMemoryAtTheOriginalPathAndKeepsItOutOfGit)
{
    const ClaudeMemory::Result first = ClaudeMemory::pin(site, local, QStringLiteral("public"), home);

    EXPECT_THAT(first.pinned, ElementsAre(site, site + "/public"));
    EXPECT_EQ(settings(site).value("autoMemoryDirectory").toString(), ClaudeMemory::memoryDirectory(local, home));
    EXPECT_TRUE(ClaudeMemory::isPinned(site));
    EXPECT_EQ(folder.read("drive/shop/site/.git/info/exclude"),
              "/.claude/settings.local.json\n/AGENTS.md\n/GEMINI.md\n/public/.claude/settings.local.json\n"
              "/public/AGENTS.md\n/public/GEMINI.md\n");

    const ClaudeMemory::Result second = ClaudeMemory::pin(site, local, QStringLiteral("public"), home);
    EXPECT_TRUE(second.pinned.isEmpty());
    EXPECT_EQ(second.alreadyPinned, 2);
    EXPECT_EQ(folder.read("drive/shop/site/.git/info/exclude").count('\n'), 6);
}

TEST_F(Pinning, FindsNestedRepositoriesOutsideBundlesAndBulkFolders)
{
    for (const char* repository : {"packages/lib", "Tool.app", "Tool.app/Contents/Helper", "Kit.Framework",
                                   "Plugin.bundle/sub", "node_modules/left-pad"})
        QDir().mkpath(site + u'/' + repository + "/.git/info");
    EXPECT_THAT(ClaudeMemory::pin(site, local, std::nullopt, home).pinned,
                testing::UnorderedElementsAre(site, site + "/packages/lib"));
    EXPECT_FALSE(QFile::exists(site + "/Tool.app/.claude/settings.local.json"));
}

TEST_F(Pinning, LeavesSettingsOfAnotherShapeAsTheyAre)
{
    for (const QByteArray& content :
         {QByteArray("not json"), QByteArray(R"({"autoMemoryDirectory": "/elsewhere"})"),
          QByteArray(R"({"hooks": []})"), QByteArray(R"({"hooks": {"SessionStart": [{"hooks": []}, "stray"]}})")}) {
        SCOPED_TRACE(content.toStdString());
        folder.write("drive/shop/site/.claude/settings.local.json", content);
        const ClaudeMemory::Result result = ClaudeMemory::pin(site, local, std::nullopt, home);
        EXPECT_EQ(folder.read("drive/shop/site/.claude/settings.local.json"), content);
        ASSERT_EQ(result.skipped.size(), 1);
        EXPECT_THAT(result.skipped[0].toStdString(), HasSubstr("left unchanged"));
    }
}

TEST_F(Pinning, KeepsTheUsersHooksAndOtherKeys)
{
    folder.write(
        "drive/shop/site/.claude/settings.local.json",
        R"({"model": "x", "hooks": {"SessionStart": [{"hooks": [{"type": "command", "command": "echo hi"}]}]}})");
    ClaudeMemory::pin(site, local, std::nullopt, home);
    const QJsonObject written = settings(site);
    EXPECT_EQ(written.value("model").toString(), "x");
    EXPECT_EQ(written.value("hooks").toObject().value("SessionStart").toArray().size(), 2);
}

TEST_F(Pinning, ExcludesOnlyTheNotesItWroteAndKeepsTheRulesThereAsBytes)
{
    folder.write("drive/shop/site/AGENTS.md", "# the user's own, not yet committed\n");
    ClaudeMemory::pin(site, local, std::nullopt, home);
    EXPECT_EQ(folder.read("drive/shop/site/.git/info/exclude"), "/.claude/settings.local.json\n/GEMINI.md\n");

    // Rules in another encoding are kept byte for byte, and the new line goes below them.
    folder.write("drive/shop/site/.git/info/exclude", "*.l\xf6g");
    QFile::remove(site + "/.claude/settings.local.json");
    ClaudeMemory::pin(site, local, std::nullopt, home);
    EXPECT_EQ(folder.read("drive/shop/site/.git/info/exclude"), "*.l\xf6g\n/.claude/settings.local.json\n");
}

TEST_F(Pinning, MergesMemoryWrittenUnderTheDrivePath)
{
    folder.write("home/.claude/projects/" + ClaudeMemory::projectKey(site) + "/memory/MEMORY.md", "a\nb\n");
    folder.write("home/.claude/projects/" + ClaudeMemory::projectKey(site) + "/memory/notes.md", "n");
    const QString memory = ClaudeMemory::memoryDirectory(local, home);
    QDir().mkpath(memory);
    QFile out(memory + "/MEMORY.md");
    out.open(QIODevice::WriteOnly);
    out.write("b\nc");
    out.close();

    EXPECT_EQ(ClaudeMemory::pin(site, local, std::nullopt, home).mergedFiles, 2);
    QFile in(memory + "/MEMORY.md");
    in.open(QIODevice::ReadOnly);
    EXPECT_EQ(in.readAll(), "b\nc\na\n");
}

TEST(ClaudeMemoryKeys, ReplaceEveryCharacterButAsciiLettersAndDigits)
{
    EXPECT_EQ(ClaudeMemory::projectKey("/Users/me/Sites/shop.test"), "-Users-me-Sites-shop-test");
    EXPECT_EQ(ClaudeMemory::projectKey(QString::fromUtf8("/caf\x65\xcc\x81")), "-caf-");
}

} // namespace
