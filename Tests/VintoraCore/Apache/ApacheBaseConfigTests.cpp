#include "VintoraCore/Apache/ApacheBaseConfig.h"

#include "Kit/FakeRunner.h"
#include "Kit/Matchers.h"
#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Apache/ApacheConfBackup.h"

#include <gmock/gmock.h>

using namespace ApacheBaseConfig;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

const QString vhosts = "/opt/homebrew/etc/httpd/extra/httpd-vhosts.conf";
const QString oldList = "/opt/homebrew/etc/httpd/extra/httpd-vhosts.conf";

// Homebrew's stock file, as far as it matters here.
const QString stock = R"(ServerRoot "/opt/homebrew/opt/httpd"
Listen 8080
#LoadModule socache_shmcb_module lib/httpd/modules/mod_socache_shmcb.so
#LoadModule ssl_module lib/httpd/modules/mod_ssl.so
#LoadModule rewrite_module lib/httpd/modules/mod_rewrite.so
User _www
Group _www
)";

QString fitted(const QString& text, const IncludedFiles& files = IncludedFiles::none())
{
    return applying(text, "/opt/homebrew", "dev", vhosts, files, false, std::nullopt);
}

QString converted(const QString& text, const std::optional<QString>& everyAccount = std::nullopt)
{
    return applying(text, "/opt/homebrew", "dev", oldList, IncludedFiles::none(), true, everyAccount);
}

} // namespace

TEST(ApacheBaseConfig, FitsTheStockFile)
{
    EXPECT_EQ(fitted(stock), R"(ServerRoot "/opt/homebrew/opt/httpd"
# Listen 8080
LoadModule socache_shmcb_module lib/httpd/modules/mod_socache_shmcb.so
LoadModule ssl_module lib/httpd/modules/mod_ssl.so
LoadModule rewrite_module lib/httpd/modules/mod_rewrite.so
User _www
Group _www
# VINTORA APACHE BEGIN
Listen 80
Listen 443
User dev
Group staff
IncludeOptional "/opt/homebrew/etc/httpd/extra/httpd-vhosts.conf"
# VINTORA APACHE END
)");
    EXPECT_EQ(fitted(fitted(stock)), fitted(stock));
    EXPECT_THAT(missingItems(fitted(stock), vhosts, "/opt/homebrew", IncludedFiles::none(), false), IsEmpty());
    EXPECT_THAT(missingItems(stock, vhosts, "/opt/homebrew", IncludedFiles::none(), false),
                ElementsAre("Listen 80", "Listen 443", "Include " + vhosts, "LoadModule ssl_module",
                            "LoadModule socache_shmcb_module", "LoadModule rewrite_module"));
}

TEST(ApacheBaseConfig, WhatCountsAsPresent)
{
    const IncludedFiles sites =
        IncludedFiles::inMemory({{"/opt/homebrew/etc/httpd/extra/old.conf", "<VirtualHost *:8080>"}});
    const QString with8080 = stock + "Include extra/old.conf\n";
    EXPECT_THAT(fitted(with8080, sites), ContainsText("\nListen 8080\n"));

    const QString ready =
        "Listen 80\nListen 443\nLoadModule ssl_module a\nLoadModule socache_shmcb_module b\n"
        "LoadModule rewrite_module c\nUser \"dev\"\nGroup staff\nInclude /opt/homebrew/etc/httpd/extra/*.conf\n";
    EXPECT_EQ(fitted(ready), ready);

    // A block of an earlier run is not merged: a new account gets a block of its own.
    const QString other = applying(fitted(stock), "/opt/homebrew", "eve", vhosts, IncludedFiles::none(), false, {});
    EXPECT_TRUE(other.endsWith("# VINTORA APACHE END\n# VINTORA APACHE BEGIN\nUser eve\n# VINTORA APACHE END\n"));
}

TEST(ApacheBaseConfig, KeepsTheLineBreaksOfTheFile)
{
    QString crlf = stock;
    crlf.replace("\n", "\r\n");
    const QString result = fitted(crlf);
    EXPECT_THAT(
        result,
        ContainsText("# Listen 8080\r\nLoadModule socache_shmcb_module lib/httpd/modules/mod_socache_shmcb.so\r\n"));
    EXPECT_THAT(result, ContainsText("# VINTORA APACHE BEGIN\r\nListen 80\r\nListen 443\r\n"));
    EXPECT_TRUE(result.endsWith("# VINTORA APACHE END\r\n"));
    EXPECT_EQ(fitted(result), result);

    const QString several = converted(crlf + "Include \"" + oldList + "\"\r\n");
    EXPECT_EQ(removingMultiAccount(several).count("VINTORA ACCOUNTS"), 0);
    EXPECT_THAT(removingMultiAccount(several), ContainsText("\r\nInclude \"" + oldList + "\"\r\n"));
}

TEST(ApacheBaseConfig, SeveralAccounts)
{
    const QString text = "Listen 80\nListen 443\nLoadModule ssl_module a\nLoadModule socache_shmcb_module b\n"
                         "LoadModule rewrite_module c\n  Include "
                         + oldList + "\nInclude /other.conf\n";
    const QString once = converted(text);
    EXPECT_EQ(once, "Listen 80\nListen 443\nLoadModule ssl_module a\nLoadModule socache_shmcb_module b\n"
                    "LoadModule rewrite_module c\n# (Vintora, several accounts)   Include "
                        + oldList
                        + "\nInclude /other.conf\n# VINTORA ACCOUNTS BEGIN\n"
                          "IncludeOptional \"/Library/Application Support/Vintora/apache/user.conf\"\n"
                          "IncludeOptional \"/Library/Application Support/Vintora/apache/vhosts.conf\"\n"
                          "# VINTORA ACCOUNTS END\n");
    const QString every = everyAccountSitesPath("/opt/homebrew");
    const QString twice = converted(once, every);
    EXPECT_THAT(twice, ContainsText("# VINTORA ACCOUNTS BEGIN\nIncludeOptional \"" + every + "\"\nIncludeOptional"));
    EXPECT_EQ(converted(twice, every), twice);
    // A converted file stays converted, whatever the caller asks.
    EXPECT_EQ(fitted(twice), twice);
    EXPECT_THAT(missingItems(twice, oldList, "/opt/homebrew", IncludedFiles::none(), false), IsEmpty());
    EXPECT_THAT(missingItems(withoutLiveVhosts(twice), oldList, "/opt/homebrew", IncludedFiles::none(), false),
                ElementsAre("Include " + liveVhostsPath));

    EXPECT_EQ(removingMultiAccount(twice), text);
}

TEST(ApacheBaseConfig, SeveralAccountsKeepNothingThatOnlyTheOldListHad)
{
    const QString text = "LoadModule ssl_module a\nLoadModule socache_shmcb_module b\nInclude " + oldList + "\n";
    const auto files = IncludedFiles::inMemory({{oldList, "Listen 80\nListen 443\nLoadModule rewrite_module c\n"}});
    const QString once = applying(text, "/opt/homebrew", "dev", oldList, files, true, std::nullopt);
    EXPECT_THAT(once, ContainsText("Listen 80\nListen 443\n"));
    EXPECT_THAT(once, ContainsText("LoadModule rewrite_module"));
    EXPECT_EQ(applying(once, "/opt/homebrew", "dev", oldList, files, true, std::nullopt), once);
}

TEST(ApacheBaseConfig, EnsureTestsAndUndoes)
{
    TemporaryFolder folder;
    const QString conf = folder.write("etc/httpd/httpd.conf", stock.toUtf8());
    {
        SCOPED_TRACE("a failed test puts the old text back");
        FakeRunner runner;
        runner.failOn(" -t -f ", "AH00526: Syntax error on line 9");
        try {
            ensure(folder.path(), "dev", vhosts, runner, IncludedFiles::none(), false, std::nullopt);
            ADD_FAILURE() << "a failed test was let through";
        } catch (const BaseConfigError& failure) {
            EXPECT_EQ(failure.kind(), BaseConfigError::Kind::configTestFailed);
            EXPECT_EQ(failure.message(), "Setting up Apache produced an invalid config (the previous httpd.conf was "
                                         "restored): Command failed: AH00526: Syntax error on line 9");
        }
        EXPECT_EQ(folder.read("etc/httpd/httpd.conf"), stock.toUtf8());
        EXPECT_EQ(ApacheConfBackup::backups(conf).size(), 1);
    }
    {
        SCOPED_TRACE("a passed test keeps the fitted text; a fitted file is left alone");
        FakeRunner runner;
        ensure(folder.path(), "dev", vhosts, runner, IncludedFiles::none(), false, std::nullopt);
        EXPECT_EQ(folder.read("etc/httpd/httpd.conf"), fitted(stock).toUtf8());
        EXPECT_THAT(runner.commands(), ElementsAre("'" + folder.file("bin/httpd") + "' -t -f '" + conf + "' 2>&1"));
        ensure(folder.path(), "dev", vhosts, runner, IncludedFiles::none(), false, std::nullopt);
        EXPECT_EQ(runner.commands().size(), 1);
        EXPECT_EQ(ApacheConfBackup::backups(conf).size(), 2);
    }
    {
        SCOPED_TRACE("missing or not UTF-8");
        FakeRunner runner;
        EXPECT_THROW(ensure(folder.file("none"), "dev", vhosts, runner, IncludedFiles::none(), false, {}),
                     BaseConfigError);
        folder.write("etc/httpd/httpd.conf", "# caf\xE9\n");
        try {
            ensure(folder.path(), "dev", vhosts, runner, IncludedFiles::none(), false, {});
            ADD_FAILURE() << "a Latin-1 file was rewritten as UTF-8";
        } catch (const BaseConfigError& failure) {
            EXPECT_EQ(failure.kind(), BaseConfigError::Kind::configUnreadable);
            EXPECT_TRUE(failure.wroteNothing());
        }
        EXPECT_EQ(folder.read("etc/httpd/httpd.conf"), "# caf\xE9\n");
    }
}
