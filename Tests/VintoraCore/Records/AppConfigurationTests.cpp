#include "VintoraCore/Records/AppConfiguration.h"

#include "Kit/Matchers.h"
#include "Kit/Printing.h"
#include "VintoraCore/Support/Error.h"

#include <QJsonDocument>

#include <gmock/gmock.h>

namespace {

AppConfiguration decoded(const char* json)
{
    return AppConfiguration::fromJson(QJsonDocument::fromJson(json).object());
}

QString decodingFailure(const char* json)
{
    try {
        decoded(json);
    } catch (const Error& failure) {
        return failure.message();
    }
    return QStringLiteral("decoded");
}

const char* const fivePaths = R"({"vhostsPath": "/v", "sslCertPath": "/c", "sslKeyPath": "/k",
                                  "apacheRestartCommand": "apachectl restart", "mysqlDataPath": "/d")";

QByteArray withFivePaths(const char* more)
{
    return QByteArray(fivePaths) + more + "}";
}

} // namespace

TEST(AppConfiguration, ApacheCommandReplacesTheLastRestart)
{
    auto config = AppConfiguration::defaultAppleSilicon();
    EXPECT_EQ(config.apacheCommand("stop"), "/opt/homebrew/bin/apachectl stop");
    EXPECT_EQ(AppConfiguration::defaultXAMPP().apacheCommand("stop"),
              "/Applications/XAMPP/xamppfiles/xampp stopapache");

    config.apacheRestartCommand = "/restart/apachectl restart";
    EXPECT_EQ(config.apacheCommand("start"), "/restart/apachectl start");
    config.apacheRestartCommand = "kill -HUP 1";
    EXPECT_EQ(config.apacheCommand("restart"), "kill -HUP 1");
    EXPECT_EQ(config.apacheCommand("stop"), std::nullopt);
}

TEST(AppConfiguration, FlagsHaveDefaultsUntilSet)
{
    AppConfiguration config = decoded(withFivePaths(R"(, "mailCatcherEnabledFlag": null)"));
    EXPECT_TRUE(config.mailCatcherEnabled());
    EXPECT_TRUE(config.linkOffloadedSites());
    EXPECT_FALSE(config.setupWizardDone());
    EXPECT_FALSE(config.accountSetupDone());
    EXPECT_FALSE(config.toJson().contains("mailCatcherEnabledFlag"));

    config.setMailCatcherEnabled(false);
    config.setSetupWizardDone(true);
    EXPECT_EQ(config.toJson().value("mailCatcherEnabledFlag"), false);
    EXPECT_EQ(config.toJson().value("setupWizardDoneFlag"), true);
    EXPECT_EQ(AppConfiguration::fromJson(config.toJson()), config);
}

TEST(AppConfiguration, DecodingRefusesMissingOrMistypedValues)
{
    EXPECT_EQ(decodingFailure(R"({"vhostsPath": "/v", "sslCertPath": "/c", "sslKeyPath": "/k",
                                  "apacheRestartCommand": "x"})"),
              "The key \"mysqlDataPath\" is missing.");
    EXPECT_EQ(decodingFailure(withFivePaths(R"(, "mailCatcherEnabledFlag": "yes")")),
              "The key \"mailCatcherEnabledFlag\" is not true or false.");
    EXPECT_EQ(decodingFailure(withFivePaths(R"(, "defaultPHPVersion": 8.3)")),
              "The key \"defaultPHPVersion\" is not text.");
    EXPECT_EQ(decodingFailure(withFivePaths(R"(, "somethingElse": 1)")), "decoded");
}

TEST(AppConfiguration, UsesSystemApache)
{
    for (const auto& [path, system] : {std::pair{"/etc/apache2/other/vhosts.conf", true},
                                       std::pair{"/private/etc/apache2/extra/httpd-vhosts.conf", true},
                                       std::pair{"/opt/homebrew/etc/httpd/extra/httpd-vhosts.conf", false}}) {
        AppConfiguration config;
        config.vhostsPath = path;
        EXPECT_EQ(config.usesSystemApache(), system) << path;
    }
}

TEST(AppConfiguration, HomebrewDefaultFollowsThePrefixThenTheMachine)
{
    using Prefix = std::optional<QString>;
    EXPECT_EQ(AppConfiguration::homebrewDefault(Prefix(), "x86_64"), AppConfiguration::defaultIntel());
    EXPECT_EQ(AppConfiguration::homebrewDefault(Prefix(), "arm64"), AppConfiguration::defaultAppleSilicon());
    EXPECT_EQ(AppConfiguration::homebrewDefault("/opt/homebrew", "x86_64"), AppConfiguration::defaultAppleSilicon());
    EXPECT_EQ(AppConfiguration::homebrewDefault("/usr/local", "arm64"), AppConfiguration::defaultIntel());
    EXPECT_EQ(AppConfiguration::homebrewDefault("/elsewhere", "arm64"), AppConfiguration::defaultAppleSilicon());
}

TEST(AppConfiguration, AdaptsToTheHomebrewThatIsThere)
{
    const auto nothingExists = [](const QString&) { return false; };
    const auto otherBrewExists = [](const QString& path) { return path == "/opt/homebrew/bin/brew"; };
    const AppConfiguration appleSilicon = AppConfiguration::defaultAppleSilicon();

    AppConfiguration moved = appleSilicon.adaptedToHomebrew("/usr/local", nothingExists);
    EXPECT_EQ(moved, AppConfiguration::defaultIntel());
    EXPECT_EQ(appleSilicon.adaptedToHomebrew("/usr/local", otherBrewExists), appleSilicon);
    EXPECT_EQ(appleSilicon.adaptedToHomebrew("/opt/homebrew", nothingExists), appleSilicon);
    EXPECT_EQ(appleSilicon.adaptedToHomebrew(std::nullopt, nothingExists), appleSilicon);

    AppConfiguration lookalike = appleSilicon;
    lookalike.mysqlDataPath = "/opt/homebrewx/var/mysql";
    EXPECT_EQ(lookalike.adaptedToHomebrew("/usr/local", nothingExists).mysqlDataPath, "/opt/homebrewx/var/mysql");
    const AppConfiguration native = AppConfiguration::defaultNative();
    EXPECT_EQ(native.adaptedToHomebrew("/usr/local", nothingExists), native);
}
