#include "VintoraCore/Nginx/NginxSetup.h"

#include "Kit/FakeRunner.h"
#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Support/BusyTracker.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

const QString missingNginx = QStringLiteral(
    "nginx is not installed. Run `vnta nginx install` or choose Set up nginx in the site's PHP options.");

// A Mac whose Homebrew Apache, Homebrew and nginx are there or not as the test says; the steps record what ran.
struct Mac {
    TemporaryFolder home;
    FakeRunner runner;
    EnvironmentStore store{home.file("environments.json")};
    bool homebrewApache = true;
    std::optional<QString> prefix = QStringLiteral("/opt/homebrew");
    bool nginxInstalled = false;
    // What Homebrew says when the install fails; empty while it succeeds.
    QString installFailure;
    QStringList ran;
    QStringList progress;
    QStringList jobsDuringInstall;

    NginxManager nginx{
        runner,
        store,
        {
            .root = home.file("nginx"),
            .agentsDir = home.file("LaunchAgents"),
            .agentDomain = QStringLiteral("gui/501"),
            .prefix = [this] { return prefix; },
            .fileIsExecutable =
                [this](const QString& path) { return nginxInstalled && path == "/opt/homebrew/bin/nginx"; },
        }};
    NginxSetup setup{nginx,
                     {
                         .usesHomebrewApache = [this] { return homebrewApache; },
                         .brewPrefix = [this] { return prefix; },
                         .installFormula =
                             [this](const QString& formula) {
                                 jobsDuringInstall = BusyTracker::shared().activeLabels();
                                 if (!installFailure.isEmpty())
                                     throw Error(installFailure);
                                 ran.append("install " + formula);
                             },
                         .enableProxyModules = [this](const QString& at) { ran.append("modules " + at); },
                     }};

    void run()
    {
        setup.run([this](const QString& line) { progress.append(line); });
    }
};

} // namespace

TEST(NginxSetup, InstallsNginxOnlyWhenItIsMissingAndAlwaysEnablesTheModules)
{
    Mac mac;
    mac.run();
    EXPECT_THAT(mac.progress, ElementsAre("Installing nginx", "Enabling Apache's proxy modules"));
    EXPECT_THAT(mac.ran, ElementsAre("install nginx", "modules /opt/homebrew"));

    mac.nginxInstalled = true;
    mac.progress.clear();
    mac.ran.clear();
    mac.run();
    EXPECT_THAT(mac.progress, ElementsAre("Enabling Apache's proxy modules"));
    EXPECT_THAT(mac.ran, ElementsAre("modules /opt/homebrew"));
}

TEST(NginxSetup, RefusesAnotherApacheBeforeAskingForHomebrew)
{
    struct Case {
        const char* name;
        bool homebrewApache;
        bool homebrew;
        NginxSetup::SetupError::Kind kind;
        const char* message;
    };
    for (const auto& [name, homebrewApache, homebrew, kind, message] :
         {Case{"MAMP without Homebrew", false, false, NginxSetup::SetupError::Kind::notHomebrewApache,
               "nginx sites need Homebrew's Apache setup; MAMP, XAMPP and the system Apache are not supported."},
          Case{"no Homebrew", true, false, NginxSetup::SetupError::Kind::homebrewMissing,
               "Homebrew is not installed."}}) {
        SCOPED_TRACE(name);
        Mac mac;
        mac.homebrewApache = homebrewApache;
        if (!homebrew)
            mac.prefix.reset();
        try {
            mac.run();
            FAIL() << "the setup succeeded";
        } catch (const NginxSetup::SetupError& failure) {
            EXPECT_EQ(failure.kind(), kind);
            EXPECT_EQ(failure.message(), message);
        }
        EXPECT_THAT(mac.ran, IsEmpty());
        EXPECT_THAT(mac.progress, IsEmpty());
    }
}

TEST(NginxSetup, PassesAFailedInstallOnAndLeavesApacheAlone)
{
    Mac mac;
    mac.installFailure = "Command failed: Error: nginx: no bottle available";
    try {
        mac.run();
        FAIL() << "the setup succeeded";
    } catch (const Error& failure) {
        EXPECT_EQ(failure.message(), "Command failed: Error: nginx: no bottle available");
    }
    EXPECT_THAT(mac.ran, IsEmpty());
    EXPECT_TRUE(mac.jobsDuringInstall.contains("nginx setup"));
    EXPECT_FALSE(BusyTracker::shared().activeLabels().contains("nginx setup"));
}

TEST(NginxSetup, NamesAMissingNginxAsTheOneProblemUnlessToldToIgnoreIt)
{
    Mac mac;
    EXPECT_THAT(NginxSetup::liveProblems(mac.nginx, false), ElementsAre(missingNginx));
    EXPECT_THAT(NginxSetup::liveProblems(mac.nginx, true), IsEmpty());
    mac.nginxInstalled = true;
    EXPECT_THAT(NginxSetup::liveProblems(mac.nginx, false), IsEmpty());

    EXPECT_THAT(NginxSetup::readiness(false), ElementsAre(missingNginx));
    EXPECT_THAT(NginxSetup::readiness(true), IsEmpty());
}
