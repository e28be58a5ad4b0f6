#include "VintoraCore/Sites/WriteRoutes.h"

#include "FakeRoot.h"
#include "Kit/FakeClock.h"
#include "Kit/Matchers.h"
#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"

#include <QDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

class WriteRoutesTest : public testing::Test {
protected:
    WriteRoutes routes()
    {
        return WriteRoutes({.root = &m_root,
                            .accounts = &m_accounts,
                            .hostsPath = m_files.file("etc/hosts"),
                            .newsyslogConfPath = m_files.file("etc/newsyslog.d/vintora.conf"),
                            .userName = "alice",
                            .restartCommand = [] { return QStringLiteral("apachectl restart"); },
                            .temporaryFolder = m_temporary.path(),
                            .clock = &m_clock,
                            .installed = [this] { ++m_installs; },
                            .isWritable = [this](const QString& path) { return !m_readOnly.contains(path); }});
    }

    WriteRoutes::Rendered rendered()
    {
        return {.vhostsPath = m_vhostsPath,
                .oldHosts = ConfigText::read(m_files.file("etc/hosts")),
                .oldVhosts = ConfigText::read(m_vhostsPath),
                .newHosts = "new hosts\n",
                .newVhosts = "new vhosts\n",
                .newsyslogText = "rotate\n"};
    }

    TemporaryFolder m_files;
    TemporaryFolder m_temporary;
    QString m_vhostsPath = m_files.write("httpd/extra/httpd-vhosts.conf", "old vhosts\n");
    QStringList m_readOnly;
    FakeRoot m_root;
    FakeClock m_clock;
    AccountSites m_accounts{{.brewPrefix = [] { return std::optional<QString>(); },
                             .vhostsPath = [] { return QString(); },
                             .rootHelperReady = [] { return true; },
                             .clock = &m_clock}};
    int m_installs = 0;
};

} // namespace

TEST_F(WriteRoutesTest, WithTheHelperReadyWritesTheVhostsItselfAndAsksForNoPassword)
{
    EXPECT_EQ(routes().write(rendered(), true), nullptr);

    EXPECT_TRUE(m_root.scripts.isEmpty());
    EXPECT_EQ(m_files.read("httpd/extra/httpd-vhosts.conf"), "new vhosts\n");
    EXPECT_EQ(m_files.read("httpd/extra/httpd-vhosts.conf-bak-20261221-04-29-36"), "old vhosts\n");
    EXPECT_EQ(m_root.installedHosts, "new hosts\n");
    // Apache's root master writes the logs, so their folders are never handed to the account.
    ASSERT_EQ(m_root.jobs.size(), 3);
    EXPECT_EQ(m_root.jobs[1], QStringList{"newsyslog-install"});
    EXPECT_EQ(m_root.jobs[2], (QStringList{"apache", "restart"}));
    EXPECT_TRUE(QDir(m_temporary.path()).isEmpty());
    EXPECT_EQ(m_installs, 1);
}

TEST_F(WriteRoutesTest, WithoutTheHelperInstallsEverythingBehindOnePrompt)
{
    m_root.ready = false;
    m_readOnly = {m_vhostsPath, QFileInfo(m_vhostsPath).path()};
    routes().write(rendered(), true);

    ASSERT_EQ(m_root.scripts.size(), 1);
    const QString script = m_root.scripts[0];
    EXPECT_EQ(script.count("/usr/bin/base64 -D"), 3) << "hosts, vhosts and the rotation drop-in";
    EXPECT_THAT(script, testing::Not(ContainsText("chown -R"))) << "the log folders stay root's";
    EXPECT_TRUE(script.endsWith("_vnta_out=$( { apachectl restart ; } 2>&1 ) || printf '%s\\n' "
                                "\"VINTORA_RESTART_FAILED:$_vnta_out\""));
    EXPECT_EQ(m_files.read("httpd/extra/httpd-vhosts.conf"), "old vhosts\n") << "root writes it";
    EXPECT_EQ(m_installs, 1);
}

TEST_F(WriteRoutesTest, ACancelledPromptPutsTheUsersVhostsBack)
{
    m_root.ready = false;
    m_root.answer = [](const QString&) -> QString {
        throw AppleScriptFailed("User canceled.", Error::Written::nothing);
    };
    EXPECT_THROW(routes().write(rendered(), true), AppleScriptFailed);
    EXPECT_EQ(m_files.read("httpd/extra/httpd-vhosts.conf"), "old vhosts\n");

    QFile::remove(m_vhostsPath);
    EXPECT_THROW(routes().write(rendered(), true), AppleScriptFailed);
    EXPECT_FALSE(QFileInfo::exists(m_vhostsPath));
    EXPECT_EQ(m_installs, 0);
}

TEST_F(WriteRoutesTest, AFailedRestartKeepsTheFilesAndReportsWhatApacheSaid)
{
    m_root.ready = false;
    m_root.answer = [](const QString&) { return QStringLiteral("VINTORA_RESTART_FAILED:AH00526: Syntax error\n"); };
    try {
        routes().write(rendered(), true);
        FAIL() << "no failure";
    } catch (const ApacheRestartFailed& failure) {
        EXPECT_EQ(failure.restartOutput(), "AH00526: Syntax error");
    }
    EXPECT_EQ(m_files.read("httpd/extra/httpd-vhosts.conf"), "new vhosts\n");
    EXPECT_EQ(m_installs, 0);
}

TEST_F(WriteRoutesTest, FallsBackToThePromptWhenTheHelperCannotRestartThisApache)
{
    m_root.helperRunsApache = false;
    routes().write(rendered(), true);
    ASSERT_EQ(m_root.scripts.size(), 1);
    EXPECT_TRUE(m_root.scripts[0].startsWith("_vnta_out=$( { apachectl restart ; }"));
}

TEST_F(WriteRoutesTest, WritesNothingWhenATextDoesNotFitItsFile)
{
    m_files.write("httpd/extra/httpd-vhosts.conf", "caf\xe9\n");
    auto list = rendered();
    list.newVhosts = QStringLiteral("\u20ac\n");
    EXPECT_THROW(routes().write(list, true), ConfigText::NotEncodable);
    EXPECT_EQ(m_files.read("httpd/extra/httpd-vhosts.conf"), "caf\xe9\n");
    EXPECT_TRUE(m_root.jobs.isEmpty());
}

TEST_F(WriteRoutesTest, AStrayMarkerInTheHostsFileIsToldAndNoRouteTriesIt)
{
    for (const bool ready : {true, false}) {
        SCOPED_TRACE(ready ? "helper" : "prompt");
        m_root.ready = ready;
        m_files.write("etc/hosts", "127.0.0.1 localhost\n# VINTORA BEGIN\n10.0.0.5 nas\n");
        try {
            routes().write(rendered(), true);
            FAIL() << "written";
        } catch (const Error& refused) {
            EXPECT_TRUE(refused.wroteNothing());
            EXPECT_THAT(refused.message(), ContainsText("\"# VINTORA BEGIN\" line of its own at line 2"));
        }
        EXPECT_TRUE(m_root.jobs.isEmpty());
        EXPECT_TRUE(m_root.scripts.isEmpty());
        EXPECT_EQ(m_files.read("httpd/extra/httpd-vhosts.conf"), "old vhosts\n");
    }
}

namespace {

// A Mac converted for several accounts, where alice saves her own list and the root helper makes it live.
struct OwnListRoutes {
    TemporaryFolder prefix;
    TemporaryFolder temporary;
    FakeClock clock;
    bool ready = true;
    AccountSites accounts{{.brewPrefix = [this] { return std::optional(prefix.path()); },
                           .vhostsPath = [this] { return prefix.file("etc/httpd/extra/httpd-vhosts.conf"); },
                           .rootHelperReady = [this] { return ready; },
                           .clock = &clock}};
    FakeRoot root;
    WriteRoutes routes{{.root = &root,
                        .accounts = &accounts,
                        .userName = "alice",
                        .temporaryFolder = temporary.path(),
                        .clock = &clock,
                        .installed = [] {}}};
    const WriteRoutes::Rendered list{.vhostsPath = temporary.file("own/vhosts.conf"), .newVhosts = "mine\n"};

    OwnListRoutes() { prefix.write("etc/httpd/httpd.conf", "# VINTORA ACCOUNTS BEGIN\n"); }
};

} // namespace

TEST(WriteRoutesAccounts, SavesTheOwnListAndMakesItLiveOnlyWhenNoOtherAccountIs)
{
    OwnListRoutes mac;

    EXPECT_EQ(mac.routes.write(mac.list, true), nullptr);
    EXPECT_EQ(mac.root.activations.size(), 1);
    EXPECT_EQ(mac.temporary.read("own/vhosts.conf"), "mine\n");

    mac.root.liveAccount = "bob";
    const auto notice = mac.routes.write(mac.list, true);
    EXPECT_EQ(mac.root.activations.size(), 1);
    EXPECT_THROW(std::rethrow_exception(notice), SavedNotLive);

    mac.ready = false;
    mac.accounts.refresh();
    EXPECT_THROW(std::rethrow_exception(mac.routes.write(mac.list, true)), AccountSites::AdminUpdateNeeded);
}

TEST(WriteRoutesAccounts, TellsApachesRefusalOfTheOwnListAsAFailedRestart)
{
    OwnListRoutes mac;
    mac.root.onActivate = [] {
        throw PrivilegedHelperFailed("AH00526: Syntax error on line 3\n"
                                     "Apache rejected the configuration; the previous sites stay live");
    };
    try {
        mac.routes.write(mac.list, true);
        ADD_FAILURE() << "the refusal was not thrown";
    } catch (const ApacheRestartFailed& failure) {
        EXPECT_EQ(failure.restartOutput(), "AH00526: Syntax error on line 3");
    }

    mac.root.onActivate = [] { throw PrivilegedHelperFailed("cannot install the vhosts"); };
    EXPECT_THROW(mac.routes.write(mac.list, true), PrivilegedHelperFailed);
}

// A save that changes only how the sites are served installs no root-owned file that already holds its new text; any
// other save installs each one, as before.
TEST_F(WriteRoutesTest, ASaveOfTheSameSitesLeavesRootFilesThatWouldNotChange)
{
    struct Case {
        const char* name;
        bool sameSites;
        QByteArray hosts;
        QByteArray rotation;
        QList<QStringList> jobs;
    };
    const QStringList restart{"apache", "restart"};
    const QStringList rotate{"newsyslog-install"};
    for (const auto& [name, sameSites, hosts, rotation, jobs] : {
             Case{"the same sites, both files as they would be", true, "new hosts\n", "rotate\n\n", {restart}},
             Case{"the same sites, the hosts file differs",
                  true,
                  "old hosts\n",
                  "rotate\n\n",
                  {{"hosts-install"}, restart}},
             Case{"the same sites, the rotation differs", true, "new hosts\n", "rotate\n", {rotate, restart}},
             Case{"another list", false, "new hosts\n", "rotate\n\n", {{"hosts-install"}, rotate, restart}},
         }) {
        SCOPED_TRACE(name);
        m_files.write("etc/hosts", hosts);
        m_files.write("etc/newsyslog.d/vintora.conf", rotation);
        m_root.jobs.clear();
        WriteRoutes::Rendered list = rendered();
        list.sameSites = sameSites;
        EXPECT_EQ(routes().write(list, true), nullptr);
        QList<QStringList> ran;
        for (const QStringList& job : m_root.jobs)
            ran.append(job.mid(0, 1) == QStringList{"hosts-install"} ? QStringList{"hosts-install"} : job);
        EXPECT_EQ(ran, jobs);
        EXPECT_EQ(m_files.read("httpd/extra/httpd-vhosts.conf"), "new vhosts\n");
    }
}
