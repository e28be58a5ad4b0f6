#include "vintora/Models/ConfigurationBackup.h"

#include "VintoraCore/Support/Error.h"
#include "vintora/Kit/AwaitTask.h"

#include <gmock/gmock.h>

namespace {

// Answers every panel with `file`, or cancels it when there is none.
class PanelAnswers : public Dialogs {
public:
    QCoro::Task<int> ask(Alert alert) override { co_return alert.cancelIndex(); }
    QCoro::Task<std::optional<QString>> choose(Panel panel) override
    {
        panels.append(panel);
        // A copy: the task would move from the member.
        co_return std::optional(file);
    }

    std::optional<QString> file;
    QList<Panel> panels;
};

} // namespace

TEST(ConfigurationBackup, SuggestsAStampedJSONFileAndSaysNothingWhenItWorksOrIsCancelled)
{
    const QDateTime now(QDate(2026, 3, 7), QTime(9, 5, 2));
    EXPECT_EQ(suggestedBackupName(now), "vintora-backup-20260307-090502.json");

    PanelAnswers dialogs;
    QStringList written;
    const BackupServices services{.exportBackup = [&](const QString& f) { written.append(f); }};
    EXPECT_FALSE(awaitTask(backUpConfiguration(&dialogs, services, now)));
    EXPECT_TRUE(written.isEmpty());
    ASSERT_EQ(dialogs.panels.size(), 1);
    EXPECT_EQ(dialogs.panels[0].pick, Panel::Pick::saveFile);
    EXPECT_EQ(dialogs.panels[0].suggestedName, "vintora-backup-20260307-090502.json");

    dialogs.file = "/Users/alice/backup.json";
    EXPECT_FALSE(awaitTask(backUpConfiguration(&dialogs, services, now)));
    EXPECT_EQ(written, QStringList({"/Users/alice/backup.json"}));
}

TEST(ConfigurationBackup, ARestoreThatFailsStillReloadsTheListBeforeTheFailureIsShown)
{
    PanelAnswers dialogs;
    int reloads = 0;
    const BackupServices failing{
        .restore = [](const QString&) { throw Error("Apache could not be restarted: AH00526: Syntax error"); }};
    EXPECT_FALSE(awaitTask(restoreConfiguration(&dialogs, failing, [&] { ++reloads; })));
    EXPECT_EQ(reloads, 0) << "a cancelled panel restores nothing";

    dialogs.file = "/Users/alice/backup.json";
    EXPECT_EQ(awaitTask(restoreConfiguration(&dialogs, failing, [&] { ++reloads; })),
              "Apache could not be restarted: AH00526: Syntax error");
    EXPECT_EQ(reloads, 1);
}
