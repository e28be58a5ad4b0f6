#include "VintoraCore/Sites/SiteHealthCheck.h"

#include "Kit/Matchers.h"
#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Support/Error.h"

#include <QDir>

#include <gmock/gmock.h>

using SiteHealthCheck::MissingSite;

TEST(SiteHealthCheck, ReportsEverySiteWithoutAFolderExceptOffloadedOnes)
{
    TemporaryFolder folder;
    QDir().mkpath(folder.file("healthy"));
    const QString plainFile = folder.write("a-file", "not a folder");
    QFile::link(folder.file("healthy"), folder.file("linked"));
    QFile::link(folder.file("gone"), folder.file("dangling"));
    const QList<Domain> sites{
        {.name = "healthy.test", .path = folder.file("healthy")},
        {.name = "missing.test", .path = folder.file("missing")},
        {.name = "file.test", .path = plainFile},
        {.name = "linked.test", .path = folder.file("linked")},
        {.name = "dangling.test", .path = folder.file("dangling")},
        {.name = "offloaded.test", .path = folder.file("offloaded")},
    };
    const QMap<QString, OffloadRecord> offloads{{"offloaded.test", OffloadRecord{.domainName = "offloaded.test"}}};

    EXPECT_EQ(SiteHealthCheck::missingSites(sites, offloads),
              (QList<MissingSite>{{"missing.test", folder.file("missing")},
                                  {"file.test", plainFile},
                                  {"dangling.test", folder.file("dangling")}}));
    EXPECT_TRUE(SiteHealthCheck::missingSites(sites.mid(0, 1), {}).isEmpty());
}

TEST(SiteHealthCheck, RecreatesTheFolderWithAPlaceholderPage)
{
    TemporaryFolder folder;
    const MissingSite site{"shop.test", folder.file("Sites/client/shop")};
    SiteHealthCheck::createPlaceholder(site);

    EXPECT_EQ(QString::fromUtf8(folder.read("Sites/client/shop/index.html")),
              "<!doctype html>\n<meta charset=\"utf-8\">\n<title>shop.test</title>\n<body style=\"font-family: "
              "-apple-system, sans-serif; margin: 4rem auto; max-width: 40rem;\">\n<h1>shop.test</h1>\n<p>Placeholder "
              "created by Vintora. The original document root at\n<code>"
                  + site.path
                  + "</code> was missing, so this folder was recreated to let Apache start.</p>\n<p>Restore your "
                    "project files here, or point the site at a new folder with Relocate\u2026.</p>\n</body>");
}

TEST(SiteHealthCheck, AFolderNameCannotPutMarkupIntoThePage)
{
    TemporaryFolder folder;
    const MissingSite site{"a<b>.test", folder.file("<script>alert(1)</script> & co")};
    SiteHealthCheck::createPlaceholder(site);
    const QString page = QString::fromUtf8(folder.read("<script>alert(1)</script> & co/index.html"));
    EXPECT_THAT(page, ContainsText("&lt;script&gt;alert(1)&lt;/script&gt; &amp; co</code>"));
    EXPECT_THAT(page, ContainsText("<title>a&lt;b&gt;.test</title>"));
    EXPECT_FALSE(page.contains("<script>"));
}

TEST(SiteHealthCheck, NeverReplacesAPageAndReportsAFolderThatCannotBeMade)
{
    TemporaryFolder folder;
    folder.write("shop/index.html", "the user's own page");
    SiteHealthCheck::createPlaceholder({"shop.test", folder.file("shop")});
    EXPECT_EQ(folder.read("shop/index.html"), "the user's own page");

    const QString blocked = folder.write("blocked", "a file where a folder should go");
    try {
        SiteHealthCheck::createPlaceholder({"blocked.test", blocked + "/site"});
        ADD_FAILURE() << "made a folder under a file";
    } catch (const Error& error) {
        EXPECT_THAT(error.message(), ContainsText("Could not create the folder " + blocked + "/site: "));
    }
}
