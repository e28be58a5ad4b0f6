#include "VintoraCore/Apache/SiteList.h"

#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Support/ConfigText.h"

#include <QFile>

#include <gmock/gmock.h>

namespace {

struct Site {
    QString name;
    QString path;
    bool ssl;
    QString aliases;
};

std::vector<Site> read(const QString& text)
{
    std::vector<Site> sites;
    for (const Domain& site : SiteList::parseDomains(text))
        sites.push_back({site.name, site.path, site.sslEnabled, site.aliases});
    return sites;
}

bool operator==(const Site& left, const Site& right)
{
    return left.name == right.name && left.path == right.path && left.ssl == right.ssl && left.aliases == right.aliases;
}

void PrintTo(const Site& site, std::ostream* out)
{
    *out << site.name.toStdString() << " " << site.path.toStdString() << (site.ssl ? " ssl" : "") << " ["
         << site.aliases.toStdString() << "]";
}

QString inBlock(const QString& hosts)
{
    return "# VINTORA BEGIN\n" + hosts + "# VINTORA END\n";
}

} // namespace

using testing::ElementsAre;
using testing::IsEmpty;

TEST(SiteList, ReadsTheBlocksOfTheManagedSection)
{
    const QString text = "<VirtualHost *:80>\n    ServerName outside.test\n    DocumentRoot \"/o\"\n</VirtualHost>\n"
                         + inBlock(R"(<VirtualHost *:80>
    ServerName A.test
    ServerAlias shop.a.test b.test
  ServerAlias B.TEST, c.test a.test
    DocumentRoot "/Users/me/Sites/a"
</VirtualHost>
<VirtualHost *:443>
ServerName a.test
</VirtualHost>
<VirtualHost *:80>
    ServerName ssl.test
    DocumentRoot "/s"
</VirtualHost>
<VirtualHost *:443>
    ServerName ssl.test
</VirtualHost>
<VirtualHost *:80>
    ServerName A.test
    DocumentRoot "/second"
</VirtualHost>
<VirtualHost *:80>
    ServerName bare.test
    DocumentRoot /unquoted
</VirtualHost>
<VirtualHost *:80>
    DocumentRoot "/nameless"
</VirtualHost>
<VirtualHost *:443>
    ServerName only-https.test
    DocumentRoot "/h"
</VirtualHost>
)");
    EXPECT_THAT(read(text), ElementsAre(Site{"A.test", "/Users/me/Sites/a", false, "shop.a.test b.test c.test"},
                                        Site{"ssl.test", "/s", true, ""}));
}

TEST(SiteList, NoBlockNoSites)
{
    const QString site = "<VirtualHost *:80>\n    ServerName a.test\n    DocumentRoot \"/a\"\n</VirtualHost>\n";
    for (const QString& text :
         {QString(), site, "# VINTORA BEGIN\n" + site, "# VINTORA END\n" + site + "# VINTORA END\n",
          QString("# VINTORA BEGIN\n# VINTORA END\n")})
        EXPECT_THAT(read(text), IsEmpty()) << text.toStdString();
}

TEST(SiteList, ReadsTheFileWithItsPins)
{
    TemporaryFolder folder;
    const QString vhosts = folder.write(
        "vhosts.conf", "# VINTORA BEGIN\r\n<VirtualHost *:80>\r\n    ServerName A.Test\r\n    ServerAlias w.test\r\n"
                       "    DocumentRoot \"/Users/me/caf\xE9\"\r\n</VirtualHost>\r\n# VINTORA END\r\n");
    const QList<Domain> sites = SiteList::readDomains(vhosts, {"a.test"});
    ASSERT_EQ(sites.size(), 1);
    EXPECT_EQ(sites[0].path, QStringLiteral("/Users/me/caf\u00E9"));
    EXPECT_EQ(sites[0].aliases, "w.test");
    EXPECT_TRUE(sites[0].pinned);
    EXPECT_FALSE(SiteList::parseDomains(ConfigText::read(vhosts).text)[0].pinned);

    EXPECT_THAT(SiteList::readDomains(folder.file("missing.conf"), {}), IsEmpty());
    EXPECT_THAT(SiteList::readDomains(folder.path(), {}), IsEmpty());
}
