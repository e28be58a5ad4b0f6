#include "HelperFixture.h"

#include <gmock/gmock.h>

namespace {

const QString T7 = QStringLiteral("/Volumes/T7");

EjectResult ejected()
{
    return {.ejected = true, .message = "T7 ejected. Safe to unplug."};
}

EjectResult working()
{
    return {.message = "Database work is running.",
            .databaseWork = {"shop: ALTER TABLE posts", "blog: open transaction"}};
}

EjectResult sessions(const char* message)
{
    return {.blockers = {"zsh (4211)"}, .closableSessions = {"zsh (4211)"}, .message = message};
}

} // namespace

TEST_F(Helper, EjectsFromTheMenuAskingAtMostTwoQuestions)
{
    struct Case {
        const char* name;
        QList<EjectResult> results;
        QList<int> answers;
        QStringList questions;
        QStringList attempts;
        const char* alert;
        const char* status;
    };
    const QString first = "eject /Volumes/T7 close=false interrupt=false";
    for (const auto& [name, results, answers, questions, attempts, alert, status] : {
             Case{"free at once", {ejected()}, {}, {}, {first}, "Drive ejected", "T7 ejected. Safe to unplug."},
             Case{"work, and the user waits",
                  {working()},
                  {0},
                  {"interrupt"},
                  {first},
                  nullptr,
                  "Eject cancelled: database work in progress."},
             Case{"work cut off, still held",
                  {working(), {.message = "Apache still holds T7."}},
                  {1},
                  {"interrupt"},
                  {first, "eject /Volumes/T7 close=false interrupt=true"},
                  "Could not eject",
                  "Apache still holds T7."},
             Case{
                 "work cut off, then sessions closed",
                 {working(), sessions("zsh uses T7."), ejected()},
                 {1, 0},
                 {"interrupt", "close"},
                 {first, "eject /Volumes/T7 close=false interrupt=true", "eject /Volumes/T7 close=true interrupt=true"},
                 "Drive ejected",
                 "T7 ejected. Safe to unplug."},
             Case{"sessions closed without work",
                  {sessions("zsh uses T7."), ejected()},
                  {0},
                  {"close"},
                  {first, "eject /Volumes/T7 close=true interrupt=false"},
                  "Drive ejected",
                  "T7 ejected. Safe to unplug."},
             Case{"sessions kept",
                  {sessions("zsh uses T7.")},
                  {1},
                  {"close"},
                  {first},
                  "Could not eject",
                  "zsh uses T7."},
         }) {
        SCOPED_TRACE(name);
        FakeEngine core;
        FakeDialogs asking;
        HelperController helper({.engine = &core, .dialogs = &asking, .clock = &clock});
        core.ejectResults = results;
        asking.answers = answers;
        core.holdWork();
        helper.eject(T7);
        helper.eject(T7);
        EXPECT_TRUE(helper.isEjecting(T7));
        core.releaseWork();
        EXPECT_TRUE(processEventsUntil([&] { return helper.runningFlows() == 0; }));
        EXPECT_EQ(asking.askedNames(), questions);
        EXPECT_EQ(core.calls(), attempts);
        EXPECT_FALSE(helper.isEjecting(T7));
        EXPECT_EQ(helper.status(), status);
        if (alert) {
            ASSERT_EQ(asking.shown.size(), 1);
            EXPECT_EQ(asking.shown[0].title, alert);
            EXPECT_EQ(asking.shown[0].message, status);
        } else {
            EXPECT_TRUE(asking.shown.isEmpty());
        }
    }
}

TEST_F(Helper, ListsEachPieceOfWorkOnItsOwnLineAndWaitsByDefault)
{
    const auto question = HelperAlerts::interruptQuestion(working().databaseWork, "Stop and Eject", "eject again");
    EXPECT_THAT(question.message.toStdString(),
                testing::StartsWith("shop: ALTER TABLE posts\nblog: open transaction\n\nStopping the database now"));
    EXPECT_THAT(question.message.toStdString(), testing::EndsWith("Wait for it to finish, then eject again."));
    EXPECT_EQ(question.buttons, (QStringList{"Don't Stop", "Stop and Eject"}));
    EXPECT_EQ(question.escapeIndex, 0);
    EXPECT_TRUE(question.warning);
    EXPECT_FALSE(HelperAlerts::interrupts(question.escapeIndex));
    const auto close = HelperAlerts::closeQuestion(sessions(""));
    EXPECT_EQ(close.message,
              "zsh (4211) will be asked to quit so the drive can be ejected. Unsaved work in them is lost.");
    EXPECT_FALSE(HelperAlerts::closes(close.escapeIndex));
}
