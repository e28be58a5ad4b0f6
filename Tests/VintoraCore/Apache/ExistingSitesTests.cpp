#include "VintoraCore/Apache/ExistingSites.h"

#include "Kit/Matchers.h"
#include "Kit/Printing.h"

#include <gmock/gmock.h>

using namespace ExistingSites;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

Block blockOf(const QString& text)
{
    const QString closed = text.contains("</VirtualHost>") ? text : text + "</VirtualHost>";
    const QList<Block> blocks = vhostBlocks(closed.split('\n'), "/x.conf");
    EXPECT_EQ(blocks.size(), 1);
    return blocks.value(0);
}

std::optional<QString> reasonOf(const QString& text)
{
    return review(blockOf(text)).reason;
}

QString https(const QString& inside)
{
    return R"(<VirtualHost *:443>
    ServerName shop.test
    ServerAlias www.shop.test
    DocumentRoot "/Users/me/Sites/shop"
    ErrorLog "/var/log/shop-error.log"
    CustomLog "/var/log/shop-access.log" combined
    SSLEngine on
    SSLCertificateFile "/etc/ssl/c.pem"
    SSLCertificateKeyFile "/etc/ssl/k.pem"
    <Directory /Users/me/Sites/shop/>
        Options Indexes FollowSymLinks
        AllowOverride All
        Require all granted
    </Directory>
)" + inside + "</VirtualHost>";
}

} // namespace

TEST(ExistingSites, ReadsBlocksOutsideTheManagedSection)
{
    const QString text = R"(# <VirtualHost *:80>
<virtualhost _default_:443>
    # a comment
    ServerName fallback.test
</VirtualHost>
# VINTORA BEGIN
<VirtualHost *:80>
    ServerName managed.test
</VirtualHost>
# VINTORA END
<VirtualHost *:80>
    <IfModule x>
    ServerName hidden.test
    </IfModule>
<VirtualHost *:80>
</VirtualHost>
<VirtualHost *:80>
    ServerName unclosed.test)";
    const QList<Block> blocks = vhostBlocks(text.split('\n'), "/x.conf");
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].line, 2);
    EXPECT_TRUE(blocks[0].isFallback);
    EXPECT_THAT(blocks[0].ports, ElementsAre("443"));
    EXPECT_THAT(blocks[0].lines, ElementsAre("ServerName fallback.test"));
    EXPECT_THAT(values("servername", blocks[1]), IsEmpty());
    EXPECT_THAT(blocks[1].lines.last(), "<VirtualHost *:80>");
}

TEST(ExistingSites, TheReview)
{
    struct Case {
        const char* name;
        QString block;
        std::optional<QString> reason;
        bool needsPHP = false;
    };
    for (const auto& [name, block, reason, needsPHP] : {
             Case{"a typical HTTPS site", https(""), std::nullopt},
             Case{"no port", "<VirtualHost *>\nDocumentRoot /a\n", "It does not name a port."},
             Case{"another port", "<VirtualHost *:80 *:8443>\nDocumentRoot /a\n", "It uses port 8443."},
             Case{"first rule wins", "<VirtualHost *:8080>\nServerName a\n", "It uses port 8080."},
             Case{"no folder", "<VirtualHost *:80>\nServerName a\n", "It has no DocumentRoot."},
             Case{"override outside the folder", "<VirtualHost *:80>\nDocumentRoot /a\nAllowOverride All\n",
                  "It uses AllowOverride."},
             Case{"another folder", https("    <Directory \"/srv\">\n    </Directory>\n"),
                  "It has rules for another folder (/srv)."},
             Case{"a location", https("    <Location /api>\n    </Location>\n"), "It uses a <Location> section."},
             Case{"PHP through a socket",
                  https("    <FilesMatch \\.php$>\n        SetHandler \"proxy:unix:/tmp/php.sock|fcgi://localhost\"\n"
                        "    </FilesMatch>\n"),
                  std::nullopt, true},
             Case{"a header for PHP", https("    <FilesMatch \\.php$>\n        Header set X 1\n    </FilesMatch>\n"),
                  "It uses Header for .php files."},
             Case{"a handler outside the PHP section",
                  https("    SetHandler \"proxy:unix:/tmp/php.sock|fcgi://localhost\"\n"), "It uses SetHandler."},
             Case{"PHP and another extension", https("    AddType application/x-httpd-php .php .html\n"),
                  "It uses AddType."},
             Case{"PHP by type", https("    AddType application/x-httpd-php .php\n"), std::nullopt, true},
             Case{"PHP by proxy", https("    ProxyPassMatch ^/(.*\\.php)$ fcgi://127.0.0.1:9000/srv/$1\n"),
                  std::nullopt, true},
             Case{"index.php", https("    DirectoryIndex index.php\n"), std::nullopt, true},
             Case{"index.html", https("    DirectoryIndex \"index.html\"\n"), std::nullopt, false},
             Case{"another index", https("    DirectoryIndex Index.HTM index.php\n"),
                  "It uses DirectoryIndex index.htm index.php."},
             Case{"log to a program", https("    ErrorLog \"|/usr/bin/logger\"\n"), "It sends its log to a program."},
             Case{"rewriting the folder",
                  https("    <Directory /Users/me/Sites/shop>\n        RewriteEngine on\n    </Directory>\n"),
                  "It uses RewriteEngine for its folder."},
             Case{"a log inside the folder",
                  https("    <Directory /Users/me/Sites/shop>\n        ErrorLog \"|x\"\n    </Directory>\n"),
                  "It uses ErrorLog for its folder."},
         }) {
        SCOPED_TRACE(name);
        const Review verdict = review(blockOf(block));
        EXPECT_EQ(verdict.reason, reason);
        EXPECT_EQ(verdict.needsPHP, needsPHP);
    }
}

TEST(ExistingSites, AFolderKeptFromOthersIsNotOpenedToAll)
{
    const auto folder = [](const QString& rule) {
        return "<VirtualHost *:80>\nDocumentRoot /a\n<Directory /a>\n" + rule + "\n</Directory>\n</VirtualHost>";
    };
    for (const char* open : {"Require all granted", "REQUIRE All Granted", "Allow from all", "Order allow,deny"})
        EXPECT_EQ(reasonOf(folder(open)), std::nullopt) << open;
    EXPECT_EQ(reasonOf(folder("Require local")), "It uses Require for its folder.");
    EXPECT_EQ(reasonOf(folder("Require ip 10.0.0.0/8")), "It uses Require for its folder.");
    EXPECT_EQ(reasonOf(folder("Require all denied")), "It uses Require for its folder.");
    EXPECT_EQ(reasonOf(folder("allow from 127.0.0.1")), "It uses allow for its folder.");
}

TEST(ExistingSites, BlocksMakeSites)
{
    const QString text = R"(<VirtualHost *:80>
    ServerName HTTP://Shop.Test:80
    ServerAlias www.shop.test shop.test
    DocumentRoot "/srv/shop/"
</VirtualHost>
<VirtualHost *:443>
    ServerName shop.test
    ServerAlias WWW.shop.test m.shop.test
    DocumentRoot /srv/shop
</VirtualHost>
<VirtualHost *:80>
    DocumentRoot /a
</VirtualHost>
<VirtualHost *:80>
    DocumentRoot /b
</VirtualHost>
<VirtualHost *:80>
    ServerName example.com
    ServerAlias www.example.com
    DocumentRoot /e
</VirtualHost>
<VirtualHost *:80>
    ServerName split.test
    DocumentRoot /one
</VirtualHost>
<VirtualHost *:443>
    ServerName split.test
    DocumentRoot /two
</VirtualHost>
<VirtualHost _default_:80>
    ServerName fallback.test
    DocumentRoot /f
</VirtualHost>
<VirtualHost _default_:80>
    ServerName mixed.test
    DocumentRoot /m
</VirtualHost>
<VirtualHost *:443>
    ServerName mixed.test
    DocumentRoot /m
</VirtualHost>)";
    const QList<ExistingSite> found = sites(vhostBlocks(text.split('\n'), "/x.conf"));
    ASSERT_EQ(found.size(), 6);
    EXPECT_EQ(found[0].name, "shop.test");
    EXPECT_THAT(found[0].aliases, ElementsAre("www.shop.test", "m.shop.test"));
    EXPECT_EQ(found[0].documentRoot, "/srv/shop/");
    EXPECT_THAT(found[0].ports, ElementsAre("80", "443"));
    EXPECT_TRUE(found[0].sslEnabled());
    EXPECT_EQ(found[0].keptReason, std::nullopt);
    EXPECT_EQ(found[0].locations, (QList<ExistingSite::Location>{{"/x.conf", 1}, {"/x.conf", 6}}));
    EXPECT_EQ(found[0].id(), "shop.test@/x.conf:1");

    for (int nameless : {1, 2}) {
        EXPECT_EQ(found[nameless].displayName(), "Site without a name");
        EXPECT_EQ(found[nameless].keptReason, "It has no ServerName.");
        EXPECT_TRUE(found[nameless].id().startsWith('@'));
    }
    EXPECT_EQ(found[3].keptReason, "Its HTTP and HTTPS parts use different folders.");
    EXPECT_EQ(found[4].keptReason, "It is Apache's fallback site.");
    EXPECT_EQ(found[5].keptReason, std::nullopt);
    EXPECT_FALSE(found[5].isFallback);

    EXPECT_EQ(clashProblem({"  WWW.Shop.Test "}, found),
              "www.shop.test is already served by a site Vintora does not manage (/x.conf, line 1). Pick another "
              "name, or remove that site from the file first.");
    EXPECT_EQ(clashProblem({"fallback.test", "nothing.test"}, found), std::nullopt);
    EXPECT_THAT(*clashProblem({"split.test", "shop.test"}, found), ContainsText("split.test is already"));

    const Domain managed{.name = "other.test", .path = "/o", .aliases = "M.shop.test"};
    EXPECT_EQ(managedSite(found[0], {managed})->name, "other.test");
    EXPECT_EQ(managedSite(found[4], {Domain{.name = "fallback.test", .path = "/f"}}), std::nullopt);
}

TEST(ExistingSites, FollowsWhatApacheLoads)
{
    const QString prefix = "/opt/homebrew";
    const QString site = "<VirtualHost *:80>\nServerName %1\nDocumentRoot /%1\n</VirtualHost>\n";
    const auto files = ApacheBaseConfig::IncludedFiles::inMemory({
        {"/opt/homebrew/etc/httpd/httpd.conf", "Include /opt/homebrew/etc/httpd/extra/*.conf\nIncludeOptional \""
                                                   + ApacheBaseConfig::liveVhostsPath + "\"\n"},
        {"/opt/homebrew/etc/httpd/extra/a.conf", QString(site).arg("a.test") + "Include extra/b.conf\n"},
        {"/opt/homebrew/etc/httpd/extra/b.conf", QString(site).arg("b.test") + "Include extra/a.conf\n"},
        {ApacheBaseConfig::liveVhostsPath, QString(site).arg("live.test") + "Include /srv/under-live.conf\n"},
        {"/srv/under-live.conf", QString(site).arg("under.test")},
        {"/opt/homebrew/etc/httpd/extra/httpd-vhosts-every-account.conf", QString(site).arg("every.test")},
    });
    AppConfiguration config{.vhostsPath = "/opt/homebrew/etc/httpd/extra/httpd-vhosts.conf"};
    QStringList names;
    for (const ExistingSite& found : current(config, prefix, files))
        names.append(found.name);
    EXPECT_THAT(names, ElementsAre("a.test", "b.test", "every.test", "under.test"));

    config.vhostsPath = "/opt/homebrew/etc/httpd/extra/a.conf";
    names.clear();
    for (const ExistingSite& found : current(config, std::nullopt, files))
        names.append(found.name);
    EXPECT_THAT(names, ElementsAre("a.test"));

    ExistingSite every{.name = "every.test",
                       .documentRoot = "/Users/bob/Sites/x",
                       .locations = {{"/opt/homebrew/etc/httpd/extra/httpd-vhosts-every-account.conf", 1}}};
    EXPECT_THAT(*everyAccountNote(every, prefix), ContainsText("which other accounts may not be able to read"));
    every.documentRoot = "/Users/Shared/x";
    EXPECT_EQ(everyAccountNote(every, prefix), "Served for every account.");
    EXPECT_EQ(everyAccountNote(every, std::nullopt), std::nullopt);
}
