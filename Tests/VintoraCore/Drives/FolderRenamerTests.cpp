#include "VintoraCore/Drives/FolderRenamer.h"

#include "Kit/TemporaryFolder.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

namespace {

const QString from = QStringLiteral("/Volumes/Work/Client Sites");
const QString to = QStringLiteral("/Volumes/Work/Client-Sites");

// Stands for the process being killed: it is no error, so nothing in the renamer may catch it.
struct Killed {};

// A drive with one folder that holds an offloaded site, and everything that points into it. Each step changes
// what it owns as the real system would, so that a test can tell after any sequence of runs whether the whole
// system agrees on where the folder is.
class FakeSystem final : public FolderRenameSystem {
public:
    explicit FakeSystem(const FolderRenameJournalStore& journal)
        : m_journal(journal)
    {
    }

    QSet<QString> present{from};
    QString references = from;
    QString vhosts = from;
    QString database = from;
    bool databaseRunning = true;
    std::optional<QString> link = from;

    QStringList calls;
    // What the journal said when each step began.
    QStringList journalAtStep;
    QMap<QString, int> failAfter; // step name -> how many more calls succeed before one fails
    std::optional<QString> killAt;
    std::function<void()> duringRelease;

    bool exists(const QString& path) override { return present.contains(path); }

    void saveMemory() override { step("saveMemory", {}); }
    void stopDatabase(const FolderMove& move) override
    {
        step("stopDatabase", move);
        databaseRunning = false;
    }
    void releaseWebServers(const FolderMove& move) override
    {
        step("releaseWebServers", move);
        if (duringRelease)
            duringRelease();
    }
    void removeSiteLinks(const FolderMove& move) override
    {
        step("removeSiteLinks", move);
        link.reset();
    }
    void moveFolder(const FolderMove& move) override
    {
        step("moveFolder", move);
        if (!present.remove(move.source))
            throw Error("no such folder " + move.source);
        present.insert(move.target);
    }
    void rewriteReferences(const FolderMove& move) override
    {
        step("rewriteReferences", move);
        references = move.target;
    }
    void repointVhosts(const FolderMove& move) override
    {
        step("repointVhosts", move);
        vhosts = move.target;
    }
    void startDatabase(const FolderMove& move) override
    {
        step("startDatabase", move);
        if (!present.contains(references))
            throw Error("The database folder is missing: " + references);
        database = references;
        databaseRunning = true;
    }
    void linkAndVerify(const FolderMove& move) override
    {
        step("linkAndVerify", move);
        link = references;
        if (!present.contains(move.target))
            throw Error("The document root of shop.test is missing: " + move.target + "/shop/site");
    }

    // The whole system names one place, that place holds the folder, and the site runs from there.
    bool settledAt(const QString& place) const
    {
        return present == QSet<QString>{place} && references == place && vhosts == place && database == place
               && databaseRunning && link == place;
    }

private:
    void step(const QString& name, const std::optional<FolderMove>& move)
    {
        calls << (move ? name + ' ' + move->target : name);
        const auto state = m_journal.state();
        const auto* journal = std::get_if<FolderRenameJournal>(&state);
        journalAtStep << (journal ? FolderRenameJournal::directionName(journal->direction) : QStringLiteral("none"));
        if (killAt == name)
            throw Killed{};
        if (failAfter.contains(name) && failAfter[name]-- == 0)
            throw Error(name + " failed");
    }

    const FolderRenameJournalStore& m_journal;
};

struct Renaming : testing::Test {
    TemporaryFolder folder;
    FolderRenameJournalStore journal{folder.file("folder-rename.json")};
    FakeSystem system{journal};
    QStringList progress;
    FolderRenamer::Progress report = [this](const QString& text) { progress << text; };

    std::optional<FolderRenameJournal::Direction> journalDirection() const
    {
        const auto state = journal.state();
        if (const auto* pending = std::get_if<FolderRenameJournal>(&state))
            return pending->direction;
        return std::nullopt;
    }

    FolderRenameError startFailing()
    {
        try {
            FolderRenamer(system, journal).start(from, to, report);
        } catch (const FolderRenameError& failure) {
            return failure;
        }
        ADD_FAILURE() << "the rename did not fail";
        return FolderRenameError::nothingPending();
    }
};

} // namespace

TEST_F(Renaming, MovesTheFolderAndEverythingThatPointsIntoItAndLeavesNoJournal)
{
    FolderRenamer(system, journal).start(from, to, report);
    EXPECT_TRUE(system.settledAt(to));
    EXPECT_EQ(journalDirection(), std::nullopt);
    EXPECT_THAT(system.journalAtStep, testing::Each(QString("forward")));
    EXPECT_EQ(progress,
              QStringList({"Saving Claude memory…", "Stopping the drive database…",
                           "Asking Apache to release the folder…", "Renaming the folder…", "Updating offload records…",
                           "Updating vhosts…", "Starting the drive database…", "Checking the sites…"}));
}

TEST_F(Renaming, RefusesWithoutTouchingAnythingWhenBothOrNeitherFolderExists)
{
    for (const QSet<QString>& present : {QSet<QString>{from, to}, QSet<QString>{}}) {
        system.present = present;
        const FolderRenameError failure = startFailing();
        EXPECT_EQ(failure.kind(), FolderRenameError::Kind::ambiguous);
        EXPECT_EQ(failure.message(), "Expected exactly one of these folders to exist, so nothing was changed: " + from
                                         + " and " + to + ". Check that the drive is connected.");
        EXPECT_TRUE(system.calls.isEmpty());
        EXPECT_EQ(journalDirection(), std::nullopt);
    }
}

TEST_F(Renaming, RollsBackAFailedStepAndSaysWhy)
{
    system.failAfter["repointVhosts"] = 0;
    const FolderRenameError failure = startFailing();

    EXPECT_EQ(failure.kind(), FolderRenameError::Kind::rolledBack);
    EXPECT_EQ(failure.message(), "The rename failed and was rolled back: repointVhosts failed");
    EXPECT_TRUE(system.settledAt(from));
    EXPECT_EQ(journalDirection(), std::nullopt);
    EXPECT_THAT(system.calls, Contains("moveFolder " + from));
    const qsizetype rollback = progress.indexOf("Rolling back…");
    ASSERT_GE(rollback, 0);
    EXPECT_EQ(system.journalAtStep.first(), "forward");
    EXPECT_EQ(system.journalAtStep.last(), "back");
}

TEST_F(Renaming, AFailedRollbackKeepsTheJournalAndStartsTheDatabaseWhereTheFolderIs)
{
    system.failAfter["repointVhosts"] = 0;
    system.failAfter["moveFolder"] = 1;
    const FolderRenameError failure = startFailing();

    EXPECT_EQ(failure.kind(), FolderRenameError::Kind::rollbackFailed);
    EXPECT_EQ(failure.message(), "The rename failed (repointVhosts failed) and so did the rollback (moveFolder "
                                 "failed). A folder rename is unfinished. Finish it or roll it back first: vnta "
                                 "rename-folder --finish | --rollback");
    EXPECT_EQ(journalDirection(), FolderRenameJournal::Direction::back);
    EXPECT_EQ(system.calls.last(), "startDatabase " + to);
    EXPECT_TRUE(system.databaseRunning);
}

TEST_F(Renaming, AFolderThatMovedAlreadyIsNotMovedAgainAndNeedsNoWebServerRelease)
{
    system.present = {to};
    system.failAfter["releaseWebServers"] = 0;
    FolderRenamer(system, journal).start(from, to, report);

    EXPECT_THAT(progress, Not(Contains("Renaming the folder…")));
    EXPECT_THAT(system.calls, Not(Contains("moveFolder " + to)));
    EXPECT_TRUE(system.settledAt(to));
}

TEST_F(Renaming, AFolderThatVanishesMidwayStopsTheRunWithoutARollback)
{
    system.duringRelease = [this] { system.present.clear(); };
    const FolderRenameError failure = startFailing();
    EXPECT_EQ(failure.kind(), FolderRenameError::Kind::ambiguous);
    EXPECT_EQ(journalDirection(), FolderRenameJournal::Direction::forward);
    EXPECT_THAT(progress, Not(Contains("Rolling back…")));
}

TEST_F(Renaming, ResumingNeedsAReadableUnfinishedRename)
{
    try {
        FolderRenamer(system, journal).resume(FolderRenameJournal::Direction::forward, report);
        ADD_FAILURE();
    } catch (const FolderRenameError& failure) {
        EXPECT_EQ(failure.message(), "No folder rename is unfinished.");
    }
    folder.write("folder-rename.json", "{");
    try {
        FolderRenamer(system, journal).resume(FolderRenameJournal::Direction::back, report);
        ADD_FAILURE();
    } catch (const FolderRenameError& failure) {
        EXPECT_EQ(failure.kind(), FolderRenameError::Kind::refused);
        EXPECT_THAT(failure.message().toStdString(), testing::StartsWith("The folder rename journal cannot be read"));
    }
    EXPECT_TRUE(system.calls.isEmpty());
}

TEST_F(Renaming, RollsBackWhicheverWayTheJournalLastWent)
{
    journal.write({from, to, FolderRenameJournal::Direction::forward});
    system.present = {to};
    system.references = to;
    FolderRenamer(system, journal).resume(FolderRenameJournal::Direction::back, report);

    EXPECT_EQ(system.journalAtStep.first(), "back");
    EXPECT_TRUE(system.settledAt(from));
    EXPECT_EQ(journalDirection(), std::nullopt);
}

// The process dies before each step of the rename and before each step of its rollback; whatever it left, both a
// finish and a rollback bring the whole system to one place.
TEST_F(Renaming, FinishesOrRollsBackAfterAKillAtAnyStep)
{
    const QStringList steps{"saveMemory",        "stopDatabase",  "releaseWebServers", "removeSiteLinks", "moveFolder",
                            "rewriteReferences", "repointVhosts", "startDatabase",     "linkAndVerify"};
    for (const bool duringRollback : {false, true}) {
        for (const QString& step : steps) {
            for (const auto direction :
                 {FolderRenameJournal::Direction::forward, FolderRenameJournal::Direction::back}) {
                SCOPED_TRACE((duringRollback ? "rollback, " : "rename, ") + step.toStdString() + ", then "
                             + FolderRenameJournal::directionName(direction).toStdString());
                TemporaryFolder state;
                const FolderRenameJournalStore store(state.file("folder-rename.json"));
                FakeSystem crashing(store);
                if (duringRollback)
                    crashing.failAfter["linkAndVerify"] = 0;
                else
                    crashing.killAt = step;
                const FolderRenamer::Progress armOnRollback = [&](const QString& text) {
                    if (duringRollback && text == "Rolling back…")
                        crashing.killAt = step;
                };
                bool died = false;
                try {
                    FolderRenamer(crashing, store).start(from, to, armOnRollback);
                } catch (const Killed&) {
                    died = true;
                }
                ASSERT_TRUE(died);
                ASSERT_TRUE(std::holds_alternative<FolderRenameJournal>(store.state()));

                crashing.killAt.reset();
                crashing.failAfter.clear();
                FolderRenamer(crashing, store).resume(direction, [](const QString&) {});
                EXPECT_TRUE(crashing.settledAt(direction == FolderRenameJournal::Direction::forward ? to : from));
                EXPECT_TRUE(std::holds_alternative<FolderRenameJournalStore::None>(store.state()));
            }
        }
    }
}
