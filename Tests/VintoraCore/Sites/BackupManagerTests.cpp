#include "VintoraCore/Sites/BackupManager.h"

#include "Kit/FakeClock.h"
#include "Kit/TemporaryFolder.h"

#include <QDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::HasSubstr;

namespace {

struct BackupFixture {
    TemporaryFolder folder;
    FakeClock clock;
    QList<Domain> sites{{.name = QStringLiteral("shop.test"), .path = QStringLiteral("/Users/a/Sites/shop")}};
    bool unreadable = false;
    AppConfiguration installed;
    QList<Domain> saved;
    // Each save that takes an automatic backup, in order.
    QStringList saves;
    BackupManager backups{{
        .sites =
            [this] {
                if (unreadable)
                    throw Error(QStringLiteral("Could not read vhosts.conf: Permission denied"));
                return sites;
            },
        .configuration = [] { return AppConfiguration::defaultAppleSilicon(); },
        .installConfiguration =
            [this](const AppConfiguration& config) {
                installed = config;
                saves.append(QStringLiteral("configuration"));
            },
        .saveConfiguration = [this] { saves.append(QStringLiteral("configuration")); },
        .siteProblem = [](const QList<Domain>&) { return std::optional<QString>(); },
        .saveSites =
            [this](const QList<Domain>& list, const auto&) {
                saved = list;
                saves.append(QStringLiteral("sites"));
            },
        .folder = folder.path(),
        .clock = &clock,
    }};
};

} // namespace

TEST(BackupManager, WritesMembersInFieldOrderAndReadsThemBack)
{
    BackupFixture fixture;
    const QByteArray json = fixture.backups.createBackup().toJson();
    const QString text = QString::fromUtf8(json);
    EXPECT_LT(text.indexOf(u"\"version\""), text.indexOf(u"\"timestamp\""));
    EXPECT_LT(text.indexOf(u"\"timestamp\""), text.indexOf(u"\"domains\""));
    EXPECT_LT(text.indexOf(u"\"vhostsPath\""), text.indexOf(u"\"mysqlDataPath\""));
    EXPECT_THAT(text.toStdString(), HasSubstr("\"timestamp\": \"2026-12-21T"));

    const BackupData back = BackupData::fromJson(json);
    EXPECT_EQ(back.domains.first().name, u"shop.test");
    EXPECT_EQ(back.domains.first().id, fixture.sites.first().id);
}

TEST(BackupManager, RefusesADocumentThatIsNoBackup)
{
    BackupFixture fixture;
    const QByteArray json = fixture.backups.createBackup().toJson();
    const QString stamp = QString::fromUtf8(json).section(u'"', 7, 7);
    ASSERT_TRUE(stamp.endsWith(u'Z')) << stamp.toStdString();
    for (const auto& [from, to] : QList<std::pair<QByteArray, QByteArray>>{
             {"\"timestamp\": \"" + stamp.toUtf8() + '"', "\"timestamp\": 1"},
             {stamp.toUtf8(), stamp.left(10).toUtf8()},
             {stamp.toUtf8(), stamp.chopped(1).toUtf8()},
             {stamp.toUtf8(), stamp.chopped(4).toUtf8() + ".5Z"},
             {"\"version\": \"1.0\"", "\"version\": 1"},
             {"\"version\": \"1.0\"", "\"version\": {}"},
             {"\"domains\": [", "\"sites\": ["},
             {"\"domains\": [", "\"domains\": {\"a\": 1}, \"x\": ["},
         }) {
        SCOPED_TRACE(to.toStdString());
        const QByteArray changed = QByteArray(json).replace(from, to);
        ASSERT_NE(changed, json);
        EXPECT_THROW(BackupData::fromJson(changed), Error);
    }
    for (const QByteArray& zone : {"+02:00", "-05:30"})
        EXPECT_NO_THROW(
            BackupData::fromJson(QByteArray(json).replace(stamp.toUtf8(), stamp.chopped(1).toUtf8() + zone)));
    EXPECT_EQ(BackupData::fromJson(QByteArray(json).replace("\"1.0\"", "\"\"")).version, u"");
}

TEST(BackupManager, RestoreKeepsThisMacsPathsAndRestartCommand)
{
    BackupFixture fixture;
    BackupData other = fixture.backups.createBackup();
    other.configuration = AppConfiguration::defaultMAMP();
    other.configuration.defaultPHPVersion = QStringLiteral("8.1");
    fixture.backups.restore(other);
    EXPECT_EQ(fixture.installed.vhostsPath, AppConfiguration::defaultAppleSilicon().vhostsPath);
    EXPECT_EQ(fixture.installed.apacheRestartCommand, AppConfiguration::defaultAppleSilicon().apacheRestartCommand);
    EXPECT_EQ(fixture.installed.defaultPHPVersion, u"8.1");
    EXPECT_EQ(fixture.saved, other.domains);
    EXPECT_EQ(fixture.saves, QStringList({"configuration", "configuration", "sites"}));
}

TEST(BackupManager, KeepsTheFiveNewestAutomaticBackupsAndRotatesNothingAfterAFailure)
{
    BackupFixture fixture;
    fixture.folder.write(QStringLiteral("manual-backup-1.json"), "{}");
    fixture.folder.write(QStringLiteral("autobackup-x.JSON"), "{}");
    for (int second = 0; second < 7; ++second) {
        fixture.backups.writeAutomaticBackup();
        fixture.clock.advance(std::chrono::seconds(1));
    }
    const auto automatic = [&] {
        return QDir(fixture.folder.path())
            .entryList({QStringLiteral("autobackup-*.json")}, QDir::Files | QDir::CaseSensitive);
    };
    EXPECT_EQ(automatic().size(), 5);
    EXPECT_TRUE(QFileInfo::exists(fixture.folder.file(QStringLiteral("manual-backup-1.json"))));
    EXPECT_TRUE(QFileInfo::exists(fixture.folder.file(QStringLiteral("autobackup-x.JSON"))));

    fixture.unreadable = true;
    testing::internal::CaptureStdout();
    fixture.backups.writeAutomaticBackup();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed to create auto-backup or rotate: Could not read vhosts.conf: Permission denied\n");
    EXPECT_EQ(automatic().size(), 5);
}
