#include "vnta/Commands/SiteSwitches.h"

#include "Kit/Sites.h"
#include "Kit/StoredSites.h"
#include "Kit/TemporaryFolder.h"
#include "Printed.h"
#include "VintoraCore/Sites/WriteRoutes.h"
#include "VintoraCore/Support/ConfigFileManagerErrors.h"
#include "vnta/Dispatcher.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

struct FakeSwitches {
    FakeSwitches()
    {
        files.lockFile = home.file("sites.lock");
        files.eachSave = [this](const QList<Domain>& sites, const SaveOptions&) { saves.append(sites); };
    }

    TemporaryFolder home;
    // The stored list, which takes each save.
    StoredSites files;
    QList<QList<Domain>> saves;
    QList<QUrl> opened;
    QList<QUrl> recorded;
    std::function<void()> restart = [] {};
    QMap<QString, RestartDiagnosis> diagnoses;
    std::optional<SiteSwitches::TestResult> test;
    QList<PermissionFinding> findings;
    std::optional<QString> fixFailure;
    int fixes = 0;
    QList<QList<Domain>> hostsResets;

    SiteSwitches switches()
    {
        return {
            .sites = [this] { return files.onDisk; },
            .files = &files,
            .recordRecentLink = [this](const QUrl& url) { recorded.append(url); },
            .openURL = [this](const QUrl& url) { opened.append(url); },
            .restartApache = [this] { restart(); },
            .diagnose = [this](const QString& output) -> std::optional<RestartDiagnosis> {
                if (diagnoses.contains(output))
                    return diagnoses[output];
                return std::nullopt;
            },
            .configTest = [this] { return test; },
            .resetHostsFile = [this](const QList<Domain>& sites) { hostsResets.append(sites); },
            .scanOwners = [this](const QList<Domain>&) { return findings; },
            .fixOwners =
                [this](const QList<PermissionFinding>&) {
                    ++fixes;
                    if (fixFailure)
                        throw Error(*fixFailure);
                },
        };
    }

    Printed run(int (*command)(const Invocation&, const SiteSwitches&), const QStringList& line)
    {
        const SiteSwitches live = switches();
        return ranAs(line, [&](const Invocation& invocation) { return command(invocation, live); });
    }
};

} // namespace

TEST(Ssl, SavesTheSwitchEvenWhenItIsAlreadySo)
{
    FakeSwitches fake;
    fake.files.onDisk = {site("shop.test"), site("blog.test")};
    const Printed printed = fake.run(Commands::ssl, {"ssl", "shop.test", "on"});
    EXPECT_EQ(printed.status, 0);
    EXPECT_THAT(printed.lines(), ElementsAre("Setting SSL on for 'shop.test'...", "Done."));

    EXPECT_EQ(fake.run(Commands::ssl, {"ssl", "blog.test", "off"}).status, 0);
    ASSERT_EQ(fake.saves.size(), 2);
    EXPECT_FALSE(fake.files.onDisk[1].sslEnabled);
    EXPECT_TRUE(fake.files.onDisk[0].sslEnabled);
}

TEST(Ssl, TellsAListThatWasSavedButIsNotLive)
{
    FakeSwitches fake;
    fake.files.onDisk = {site("shop.test", {.ssl = false})};
    // Handed to the save's sync callback: the list was stored but is not live.
    fake.files.syncFailure = std::make_exception_ptr(SavedNotLive("bob"));
    const Printed printed = fake.run(Commands::ssl, {"ssl", "shop.test", "on"});
    EXPECT_EQ(printed.status, 0);
    EXPECT_THAT(printed.lines(), ElementsAre("Setting SSL on for 'shop.test'...",
                                             "Warning: Saved. Your sites go live when this account is in front; "
                                             "bob's sites are live now.",
                                             "Done."));
}

TEST(Ssl, OnlyLowerCaseOnOrOffOnAKnownSite)
{
    FakeSwitches fake;
    fake.files.onDisk = {site("shop.test")};
    for (const QStringList& line : {QStringList{"ssl", "shop.test", "ON"}, QStringList{"ssl", "shop.test"},
                                    QStringList{"ssl", "shop.test", "on", "now"}})
        EXPECT_THAT(fake.run(Commands::ssl, line).lines(), ElementsAre("Usage: vnta ssl <name> on|off"));
    EXPECT_THAT(fake.run(Commands::ssl, {"ssl", "Shop.test", "on"}).lines(),
                ElementsAre("Error: Host 'Shop.test' not found."));
    EXPECT_TRUE(fake.saves.isEmpty());
}

TEST(Open, OpensAndRemembersTheSitesAddress)
{
    FakeSwitches fake;
    fake.files.onDisk = {site("shop.test"), site("plain.test", {.ssl = false})};
    EXPECT_THAT(fake.run(Commands::open, {"open", "shop.test"}).lines(), ElementsAre("Opening https://shop.test"));
    EXPECT_THAT(fake.run(Commands::open, {"open", "plain.test"}).lines(), ElementsAre("Opening http://plain.test"));
    EXPECT_THAT(fake.opened, ElementsAre(QUrl("https://shop.test"), QUrl("http://plain.test")));
    EXPECT_EQ(fake.recorded, fake.opened);

    EXPECT_THAT(fake.run(Commands::open, {"open", "shop.test", "extra"}).lines(),
                ElementsAre("Usage: vnta open <name>"));
    EXPECT_EQ(fake.run(Commands::open, {"open", "gone.test"}).status, 1);
    EXPECT_EQ(fake.opened.size(), 2);
}

TEST(Restart, ExplainsAFailureFromTheRestartOutputOrTheConfigurationTest)
{
    const RestartDiagnosis twoHints{"SSL certificate file missing", {"Turn SSL off", "Run vnta restart"}, "shop.test"};
    const RestartDiagnosis noSite{"Syntax error on line 3", {"Undo the last edit"}, std::nullopt};
    struct Case {
        const char* name;
        QString restartOutput;
        std::optional<SiteSwitches::TestResult> test;
        QStringList printed;
    };
    const QString failed = "Error: Config was written, but the Apache restart failed: ";
    for (const auto& [name, output, test, printed] : {
             Case{"from the restart",
                  "AH00526 cert",
                  {},
                  {failed + "AH00526 cert", "Site: shop.test", "SSL certificate file missing", "  → Turn SSL off",
                   "  → Run vnta restart"}},
             Case{"from the test",
                  "unknown",
                  SiteSwitches::TestResult{false, "AH00526 syntax"},
                  {failed + "unknown", "Syntax error on line 3", "  → Undo the last edit"}},
             Case{"test passes", "unknown", SiteSwitches::TestResult{true, "Syntax OK"}, {failed + "unknown"}},
             Case{"no test", "unknown", {}, {failed + "unknown"}},
         }) {
        SCOPED_TRACE(name);
        FakeSwitches fake;
        fake.diagnoses = {{"AH00526 cert", twoHints}, {"AH00526 syntax", noSite}};
        fake.test = test;
        fake.restart = [output] { throw ApacheRestartFailed(output); };
        const Printed result = fake.run(Commands::restart, {"restart"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.lines(), QStringList{"Restarting Apache..."} + printed);
    }

    FakeSwitches cancelled;
    cancelled.restart = [] { throw AppleScriptFailed("User canceled."); };
    cancelled.test = SiteSwitches::TestResult{false, "AH00526 syntax"};
    cancelled.diagnoses = {{"AH00526 syntax", noSite}};
    EXPECT_THAT(cancelled.run(Commands::restart, {"restart"}).lines(),
                ElementsAre("Restarting Apache...", "Error: User canceled.", "Syntax error on line 3",
                            "  → Undo the last edit"));

    FakeSwitches fine;
    EXPECT_THAT(fine.run(Commands::restart, {"restart", "extra"}).lines(),
                ElementsAre("Restarting Apache...", "Done."));
}

TEST(Audit, RewritesTheHostsBlockForTheListedSites)
{
    FakeSwitches fake;
    fake.files.onDisk = {site("shop.test")};
    EXPECT_THAT(fake.run(Commands::audit, {"audit"}).lines(), ElementsAre("Auditing /etc/hosts...", "Done."));
    EXPECT_THAT(fake.hostsResets, ElementsAre(fake.files.onDisk));
}

TEST(Permissions, TabulatesFindingsAndRepairsOnlyWithTheExactFlag)
{
    FakeSwitches fake;
    fake.findings = {{"shop.test", "/opt/homebrew/var/log/httpd/domains/shop.test", "root", "alice",
                      PermissionFinding::Kind::logDir},
                     {"a.test", "/Users/alice/Sites/a", "bob", "alice", PermissionFinding::Kind::documentRoot}};
    const QStringList table = {"DOMAIN    KIND         OWNER PATH",
                               "---------------------------------",
                               "shop.test logDir       root  /opt/homebrew/var/log/httpd/domains/shop.test",
                               "a.test    documentRoot bob   /Users/alice/Sites/a",
                               "",
                               "2 issue(s) found. Expected owner: alice"};

    const Printed reported = fake.run(Commands::permissions, {"permissions", "-fix"});
    EXPECT_EQ(reported.lines(), table + QStringList{"Run with --fix to repair."});
    EXPECT_EQ(fake.fixes, 0);
    for (const QStringList& line : {QStringList{"permissions", "--fix"}, QStringList{"permissions", "x", "--fix"}})
        EXPECT_EQ(fake.run(Commands::permissions, line).lines(), table + QStringList({"Fixing...", "Done."}));
    EXPECT_EQ(fake.fixes, 2);

    fake.fixFailure = "1 item(s) could not be repaired: /Users/alice/Sites/a";
    const Printed failed = fake.run(Commands::permissions, {"permissions", "--fix"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.lines().last(), "Error: 1 item(s) could not be repaired: /Users/alice/Sites/a");

    fake.findings.clear();
    EXPECT_THAT(fake.run(Commands::permissions, {"permissions", "--fix"}).lines(),
                ElementsAre("No ownership issues found."));
}
