#include "Kit/Printing.h"
#include "VintoraCore/Platform/AdministratorPrompt.h"

#include <gmock/gmock.h>

TEST(AdministratorPrompt, RunsAPlainShellScriptAndHandsBackItsResultAsTheMacDoes)
{
    const auto outcome = runAppleScript(QStringLiteral(R"(do shell script "echo \"a  b\"; echo c")"));
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->failure);
    EXPECT_EQ(outcome->result, QStringLiteral("a  b\rc"));
}

TEST(AdministratorPrompt, ReportsTheExitStatusAndStandardErrorOfAFailedCommand)
{
    const auto outcome = runAppleScript(QStringLiteral(R"(do shell script "echo no such file >&2; exit 3")"));
    ASSERT_TRUE(outcome && outcome->failure);
    EXPECT_EQ(outcome->failure->number, 3);
    EXPECT_EQ(outcome->failure->message, QStringLiteral("no such file"));
}

TEST(AdministratorPrompt, RefusesSourceThatIsNotTheOneScriptForm)
{
    for (const char* source : {"display dialog \"hi\"", "do shell script \"true", "do shell script \"a\\nb\"",
                               "do shell script \"true\" with administrator privileges; beep"}) {
        SCOPED_TRACE(source);
        EXPECT_FALSE(runAppleScript(QString::fromUtf8(source)));
    }
}
