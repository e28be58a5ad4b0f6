#include "VintoraCore/Accounts/AccountConversion.h"

#include "Kit/FakeClock.h"
#include "Kit/FakeRunner.h"
#include "Kit/Matchers.h"
#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Support/CommandFailed.h"

#include <QFile>
#include <QFileInfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// A Homebrew Apache that has everything the sites need, so that a conversion adds only the accounts block and
// taking it out again gives back the file byte for byte.
QByteArray fittedConf(const QString& prefix, const QByteArray& lineBreak = "\n")
{
    return QByteArray("ServerRoot \"" + prefix.toUtf8() + "/opt/httpd\"\n" + "Listen 80\nListen 443\n"
                      + "LoadModule ssl_module lib/httpd/modules/mod_ssl.so\n"
                      + "LoadModule socache_shmcb_module lib/httpd/modules/mod_socache_shmcb.so\n"
                      + "LoadModule rewrite_module lib/httpd/modules/mod_rewrite.so\n" + "User _www\nGroup staff\n"
                      + "IncludeOptional \"" + prefix.toUtf8() + "/etc/httpd/extra/httpd-vhosts.conf\"\n")
        .replace("\n", lineBreak);
}

const QByteArray legacySite = "<VirtualHost *:80>\n"
                              "    ServerName legacy.test\n"
                              "    DocumentRoot \"/Users/Shared/legacy\"\n"
                              "</VirtualHost>\n";

QByteArray managedBlock(const QByteArray& siteName)
{
    return "# VINTORA BEGIN\n<VirtualHost *:80>\n    ServerName " + siteName + "\n</VirtualHost>\n# VINTORA END\n";
}

class AccountConversionTest : public testing::Test {
protected:
    AccountConversionTest()
    {
        m_runner.on(" -t -f ", [this](const QString&) -> QString {
            if (m_testFailure)
                throw CommandFailed(*m_testFailure);
            return {};
        });
    }

    void SetUp() override
    {
        m_prefix.write("etc/httpd/httpd.conf", fittedConf(m_prefix.path()));
        m_prefix.write("etc/httpd/extra/httpd-vhosts.conf", legacySite + "\n" + managedBlock("shop.test"));
    }

    AccountConversion conversion()
    {
        return AccountConversion({.vhostsPath = [this] { return m_prefix.file("etc/httpd/extra/httpd-vhosts.conf"); },
                                  .brewPrefix = [this] { return m_brewPrefix; },
                                  .rootHelperReady = [this] { return m_ready; },
                                  .homebrewOwner = [this] { return m_owner; },
                                  .me = QStringLiteral("alice"),
                                  .ownList = ownList(),
                                  .runner = &m_runner,
                                  .files = ApacheBaseConfig::IncludedFiles::live(),
                                  .activate =
                                      [this] {
                                          ++m_activations;
                                          if (m_activate)
                                              m_activate();
                                      },
                                  .restartApache =
                                      [this] {
                                          ++m_restarts;
                                          if (m_restart)
                                              m_restart();
                                      },
                                  .forgetAnswers = [this] { ++m_forgotten; },
                                  .clock = &m_clock});
    }

    QString ownList() const { return m_home.file(".config/vintora/vhosts.conf"); }
    QString everyAccountFile() const { return m_prefix.file("etc/httpd/extra/httpd-vhosts-every-account.conf"); }
    QByteArray httpdConf() const { return m_prefix.read("etc/httpd/httpd.conf"); }
    void expectNothingLeft() const
    {
        EXPECT_FALSE(QFileInfo::exists(ownList()));
        EXPECT_FALSE(QFileInfo::exists(everyAccountFile()));
    }

    TemporaryFolder m_prefix;
    TemporaryFolder m_home;
    std::optional<QString> m_brewPrefix = m_prefix.path();
    bool m_ready = true;
    std::optional<QString> m_owner = QStringLiteral("alice");
    FakeRunner m_runner;
    // What Apache's configuration test says, when it fails.
    std::optional<QString> m_testFailure;
    FakeClock m_clock{QDateTime(QDate(2026, 3, 9), QTime(12, 0))};
    std::function<void()> m_activate;
    std::function<void()> m_restart;
    int m_activations = 0;
    int m_restarts = 0;
    int m_forgotten = 0;
};

} // namespace

TEST_F(AccountConversionTest, ConvertsTheOwnersMacAndMakesItsSitesLive)
{
    EXPECT_EQ(conversion().bootstrapIfNeeded(), std::nullopt);

    // Apache ran as _www, so the converting account inherits the old list instead of going live with none.
    EXPECT_THAT(QString(m_home.read(".config/vintora/vhosts.conf")), ContainsText("ServerName shop.test"));
    const QString everyAccount = QString::fromUtf8(m_prefix.read("etc/httpd/extra/httpd-vhosts-every-account.conf"));
    EXPECT_THAT(everyAccount, ContainsText("ServerName legacy.test"));
    EXPECT_THAT(everyAccount, testing::Not(ContainsText("shop.test")));

    const QString conf = QString::fromUtf8(httpdConf());
    EXPECT_THAT(conf, ContainsText("# VINTORA ACCOUNTS BEGIN\nIncludeOptional \"" + everyAccountFile() + "\"\n"));
    EXPECT_THAT(conf, ContainsText("# (Vintora, several accounts) IncludeOptional"));
    EXPECT_EQ(m_activations, 1);
    EXPECT_GE(m_forgotten, 1);
    EXPECT_EQ(m_restarts, 0);
}

TEST_F(AccountConversionTest, ChangesNothingUnlessTheHomebrewOwnerHasTheHelperReady)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    for (const auto& [name, arrange] :
         {Case{"another owner", [this] { m_owner = QStringLiteral("bob"); }},
          Case{"owner unknown", [this] { m_owner.reset(); }}, Case{"helper not ready", [this] { m_ready = false; }},
          Case{"no Homebrew", [this] { m_brewPrefix.reset(); }},
          Case{"another Apache's vhosts file", [this] { m_brewPrefix = QStringLiteral("/usr/local"); }},
          Case{"httpd.conf not UTF-8", [this] { m_prefix.write("etc/httpd/httpd.conf", "# caf\xe9\nListen 80\n"); }}}) {
        SCOPED_TRACE(name);
        SetUp();
        arrange();
        const QByteArray before = httpdConf();

        EXPECT_EQ(conversion().bootstrapIfNeeded(), std::nullopt);
        EXPECT_EQ(httpdConf(), before);
        expectNothingLeft();
        EXPECT_EQ(m_activations, 0);
        EXPECT_TRUE(m_runner.commands().isEmpty());
    }
}

TEST_F(AccountConversionTest, AFailedTestOfApacheTakesBackWhatTheAttemptMade)
{
    const QByteArray before = httpdConf();
    m_testFailure = "Syntax error on line 12";

    EXPECT_THAT(conversion().bootstrapIfNeeded().value_or(""),
                ContainsText("Setting up sites for several accounts failed: Setting up Apache produced an invalid "
                             "config (the previous httpd.conf was restored): "));
    EXPECT_EQ(httpdConf(), before);
    EXPECT_EQ(m_activations, 0);
    expectNothingLeft();

    // The user goes on editing the old list; the next attempt must start from it, not from a stale copy.
    m_prefix.write("etc/httpd/extra/httpd-vhosts.conf", managedBlock("blog.test"));
    m_testFailure.reset();
    EXPECT_EQ(conversion().bootstrapIfNeeded(), std::nullopt);
    EXPECT_THAT(QString(m_home.read(".config/vintora/vhosts.conf")), ContainsText("blog.test"));
}

TEST_F(AccountConversionTest, KeepsAnOwnListThatWasThereBefore)
{
    m_home.write(".config/vintora/vhosts.conf", managedBlock("mine.test"));
    m_testFailure = "Syntax error";

    EXPECT_NE(conversion().bootstrapIfNeeded(), std::nullopt);
    EXPECT_EQ(m_home.read(".config/vintora/vhosts.conf"), managedBlock("mine.test"));
}

TEST_F(AccountConversionTest, AFailedActivationPutsTheSingleAccountSetupBackAndRestartsApache)
{
    for (const QByteArray& lineBreak : {QByteArray("\n"), QByteArray("\r\n")}) {
        SCOPED_TRACE(lineBreak.size() == 1 ? "LF" : "CRLF");
        SetUp();
        m_prefix.write("etc/httpd/httpd.conf", fittedConf(m_prefix.path(), lineBreak));
        m_restarts = 0;
        const QByteArray before = httpdConf();
        QByteArray converted;
        m_activate = [&] {
            converted = httpdConf();
            throw Error("Apache refused the new sites.");
        };

        EXPECT_EQ(conversion().bootstrapIfNeeded(),
                  "Your sites stay as they were: setting up sites for several accounts failed. Apache refused the new "
                  "sites.");
        EXPECT_TRUE(converted.contains("# VINTORA ACCOUNTS BEGIN"));
        EXPECT_EQ(httpdConf(), before);
        EXPECT_EQ(m_restarts, 1);
        expectNothingLeft();
    }
}

TEST_F(AccountConversionTest, SaysSoWhenThePreviousSetupCannotBePutBack)
{
    m_activate = [] { throw Error("Apache refused the new sites."); };
    m_restart = [] { throw Error("Apache could not be restarted."); };
    EXPECT_EQ(conversion().bootstrapIfNeeded(), "Setting up sites for several accounts failed, and the previous "
                                                "setup could not be put back: Apache could not be restarted.");
    EXPECT_FALSE(httpdConf().contains("ACCOUNTS"));
}

TEST_F(AccountConversionTest, KeepsTheFilesThatAConvertedHttpdConfStillLoads)
{
    // A byte that is not UTF-8 arrives in the converted file: it can no longer be put back as it was.
    m_activate = [this] {
        m_prefix.write("etc/httpd/httpd.conf", httpdConf() + "# caf\xe9\n");
        throw Error("Apache refused the new sites.");
    };

    EXPECT_EQ(conversion().bootstrapIfNeeded(), "Setting up sites for several accounts failed, and the previous setup "
                                                "could not be put back: "
                                                    + m_prefix.file("etc/httpd/httpd.conf") + " could not be read.");
    EXPECT_TRUE(httpdConf().contains("# VINTORA ACCOUNTS BEGIN"));
    EXPECT_TRUE(QFileInfo::exists(ownList()));
    EXPECT_TRUE(QFileInfo::exists(everyAccountFile()));
    EXPECT_EQ(m_restarts, 0);
}

TEST_F(AccountConversionTest, RefusesWhenAnotherIncludeWouldKeepTheOldListLoaded)
{
    for (const QByteArray& include :
         {QByteArray("Include \"PREFIX/etc/httpd/extra/*.conf\"\n"), QByteArray("Include extra/httpd-vhosts.conf\n"),
          QByteArray("Include \"PREFIX/etc/httpd/other.conf\"\n")}) {
        SCOPED_TRACE(include.toStdString());
        SetUp();
        m_prefix.write("etc/httpd/other.conf",
                       "Include " + m_prefix.file("etc/httpd/extra/httpd-vhosts.conf").toUtf8() + "\n");
        m_prefix.write("etc/httpd/httpd.conf",
                       httpdConf() + QByteArray(include).replace("PREFIX", m_prefix.path().toUtf8()));
        const QByteArray before = httpdConf();

        EXPECT_EQ(conversion().bootstrapIfNeeded(),
                  "Setting up sites for several accounts failed: " + m_prefix.file("etc/httpd/extra/httpd-vhosts.conf")
                      + " is loaded by an Include line that Vintora cannot switch off.");
        EXPECT_EQ(httpdConf(), before);
        expectNothingLeft();
        EXPECT_TRUE(m_runner.commands().isEmpty());
    }
}

TEST_F(AccountConversionTest, WritesNoEveryAccountFileWhenAllSitesWereManaged)
{
    m_prefix.write("etc/httpd/extra/httpd-vhosts.conf", managedBlock("shop.test"));

    EXPECT_EQ(conversion().bootstrapIfNeeded(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(everyAccountFile()));
    EXPECT_FALSE(httpdConf().contains("every-account"));
    EXPECT_TRUE(QFileInfo::exists(ownList()));
}

TEST_F(AccountConversionTest, ConvertsAnOldListWithoutAManagedBlock)
{
    m_prefix.write("etc/httpd/extra/httpd-vhosts.conf", legacySite);

    EXPECT_EQ(conversion().bootstrapIfNeeded(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(ownList()));
    EXPECT_TRUE(httpdConf().contains("# VINTORA ACCOUNTS BEGIN"));
}

TEST_F(AccountConversionTest, OnAConvertedMacServesTheEveryAccountFileWithoutEverRewritingIt)
{
    EXPECT_EQ(conversion().bootstrapIfNeeded(), std::nullopt);
    m_prefix.write("etc/httpd/extra/httpd-vhosts-every-account.conf", "# the user's own\n");
    const auto tests = m_runner.commands().size();

    // Included already: nothing to do.
    EXPECT_EQ(conversion().bootstrapIfNeeded(), std::nullopt);
    EXPECT_EQ(m_runner.commands().size(), tests);

    // Its include lost: it comes back, and a failure to add it does not take the user's file.
    const QByteArray withoutInclude =
        QByteArray(httpdConf()).replace("IncludeOptional \"" + everyAccountFile().toUtf8() + "\"\n", "");
    m_prefix.write("etc/httpd/httpd.conf", withoutInclude);
    m_testFailure = "Syntax error";
    EXPECT_THAT(conversion().bootstrapIfNeeded().value_or(""),
                ContainsText("Your other sites could not be served for every account: "));
    EXPECT_EQ(httpdConf(), withoutInclude);
    EXPECT_EQ(m_prefix.read("etc/httpd/extra/httpd-vhosts-every-account.conf"), "# the user's own\n");

    m_testFailure.reset();
    EXPECT_EQ(conversion().bootstrapIfNeeded(), std::nullopt);
    EXPECT_TRUE(httpdConf().contains(everyAccountFile().toUtf8()));
    EXPECT_EQ(m_prefix.read("etc/httpd/extra/httpd-vhosts-every-account.conf"), "# the user's own\n");
    EXPECT_EQ(m_activations, 1);
}

TEST(AccountConversion, CopiesTheSharedListWithoutItsManagedBlock)
{
    const QDate date(2026, 3, 9);
    const QString header = "# Sites served for every account on this Mac. Vintora copied them here from\n"
                           "# /old.conf on 2026-03-09, when it set Apache up for several accounts\n"
                           "# (that file is no longer loaded). Edit this file to change them: Vintora does not "
                           "change it,\n"
                           "# and makes it again from that file only if it is deleted.\n\n";
    const QString site = QString::fromUtf8(legacySite);
    struct Case {
        const char* name;
        QString shared;
        QString kept;
    };
    for (const auto& [name, shared, kept] : {
             Case{"block at the end, no line break", site + "\n# VINTORA BEGIN\nx\n# VINTORA END", site + "\n"},
             Case{"block first", "# VINTORA BEGIN\nx\n# VINTORA END\n" + site, site},
             Case{"CRLF", "# VINTORA BEGIN\r\nx\r\n# VINTORA END\r\n" + site, site},
             Case{"marker inside a line is text",
                  "# VINTORA BEGIN\nx\n# VINTORA END\n" + site + "# see # VINTORA BEGIN\n",
                  site + "# see # VINTORA BEGIN\n"},
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(AccountConversion::everyAccountSitesContent(shared, "/old.conf", date), header + kept);
    }

    EXPECT_EQ(AccountConversion::everyAccountSitesContent(QString::fromUtf8(managedBlock("a.test")), "/old.conf", date),
              std::nullopt);
    EXPECT_EQ(AccountConversion::everyAccountSitesContent("", "/old.conf", date), std::nullopt);
}
