#include "VintoraCore/Apache/ApacheConfigDiagnostics.h"

#include "Kit/Matchers.h"
#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"

#include <QFile>

#include <gmock/gmock.h>

using namespace ApacheConfigDiagnostics;
using testing::ElementsAre;

namespace {

DiagnosisContext context(bool converted = false)
{
    return {.domains = {{.name = "shop.test", .path = "/Users/me/Sites/shop"}, {.name = "b.test", .path = "/a/b"}},
            .vhostsPath = "/opt/homebrew/etc/httpd/extra/httpd-vhosts.conf",
            .converted = converted,
            .restartCommand = "/opt/homebrew/bin/apachectl restart"};
}

} // namespace

TEST(ApacheConfigDiagnostics, TestCommands)
{
    struct Case {
        QString restart;
        std::optional<QString> test;
    };
    for (const auto& [restart, test] : {
             Case{"sudo /opt/homebrew/bin/apachectl restart", "sudo /opt/homebrew/bin/apachectl -t"},
             Case{"  /usr/local/bin/httpd restart\t", "/usr/local/bin/httpd -t"},
             Case{"brew services restart httpd", std::nullopt},
             Case{"apachectl -k restart", std::nullopt},
             Case{"apachectl restart now", std::nullopt},
             Case{"sudo /Applications/XAMPP/xamppfiles/xampp restartapache", std::nullopt},
         }) {
        EXPECT_EQ(configTestCommand(restart), test) << restart.toStdString();
    }
}

TEST(ApacheConfigDiagnostics, NothingToDiagnose)
{
    EXPECT_EQ(diagnose("Syntax OK\n", context()), std::nullopt);
    EXPECT_EQ(diagnose(" \n\t\r\n", context()), std::nullopt);
}

TEST(ApacheConfigDiagnostics, AMissingDocumentRoot)
{
    const QString output = "AH00558: httpd: Could not reliably determine the server's name\n"
                           "AH00112: Warning: DocumentRoot [/Users/me/Sites/shop] does not exist\nSyntax OK\n";
    const auto diagnosis = diagnose(output, context());
    ASSERT_TRUE(diagnosis);
    EXPECT_EQ(diagnosis->rawOutput, output);
    EXPECT_EQ(diagnosis->summary, "AH00112: Warning: DocumentRoot [/Users/me/Sites/shop] does not exist");
    EXPECT_EQ(diagnosis->affectedPath, "/Users/me/Sites/shop");
    EXPECT_EQ(diagnosis->affectedDomain, "shop.test");
    EXPECT_THAT(diagnosis->hints,
                ElementsAre(QStringLiteral("The document root for \"shop.test\" is gone. Restore the folder, or use "
                                           "Relocate\u2026 on the site to point it at its new location."),
                            QStringLiteral("If the site is no longer needed, remove it \u2014 Apache refuses to start "
                                           "while any vhost points at a missing folder.")));

    DiagnosisContext nobody = context();
    nobody.domains.clear();
    EXPECT_THAT(diagnose(output, nobody)->hints.first(), ContainsText("for the affected site is gone"));
}

TEST(ApacheConfigDiagnostics, HintsByWhatApacheSaid)
{
    struct Case {
        const char* name;
        QString output;
        std::optional<QString> domain;
        QString firstHint;
        qsizetype hints;
    };
    for (
        const auto& [name, output, domain, firstHint, hints] : {
            Case{"unknown directive",
                 "AH00526: Syntax error on line 7 of /x/vhosts.conf:\nInvalid command 'SSLEngine', "
                 "perhaps misspelled",
                 std::nullopt, "A directive isn't recognised", 1},
            Case{"syntax error", "AH00526: Syntax error on line 7 of /x/vhosts.conf:", std::nullopt,
                 "Syntax error at line 7 of /x/vhosts.conf. Edit the vhosts file, or restore the previous version from "
                 "a /opt/homebrew/etc/httpd/extra/httpd-vhosts.conf-bak-* backup.",
                 1},
            Case{"port taken", "(48)Address already in use: AH00072: make_sock: could not bind to address [::]:80",
                 std::nullopt, "Port 80 or 443 is already taken", 1},
            Case{"log folder", "(13)Permission denied: AH00091: could not open error log file /a/bc/x/error.log.",
                 std::nullopt, "A log file can't be opened.", 2},
            Case{"certificate", "SSLCertificateFile: file '/Users/me/Sites/shop/c.pem' does not exist or is empty",
                 "shop.test", "The SSL certificate or key is missing.", 1},
            Case{
                "anything else", "httpd: something odd", std::nullopt,
                "Run /opt/homebrew/bin/apachectl -t in Terminal for the full parser output, then fix the reported line.",
                1},
        }) {
        SCOPED_TRACE(name);
        const auto diagnosis = diagnose(output, context());
        ASSERT_TRUE(diagnosis);
        EXPECT_EQ(diagnosis->affectedDomain, domain);
        EXPECT_THAT(diagnosis->hints.first(), ContainsText(firstHint));
        EXPECT_EQ(diagnosis->hints.size(), hints);
    }
    DiagnosisContext other = context(true);
    other.restartCommand = "brew services restart httpd";
    EXPECT_EQ(hints("odd", std::nullopt, other),
              QStringList{"Run sudo apachectl -t in Terminal for the full parser output, then fix the reported line."});
}

TEST(ApacheConfigDiagnostics, RunsTheTestOfTheRestartCommand)
{
    TemporaryFolder folder;
    const QString httpd =
        folder.write("bin/httpd", "#!/bin/sh\necho \"args: $*\"\necho 'AH00526: bad \xFF' >&2\nexit 1\n");
    QFile::setPermissions(httpd, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto result = configTest(httpd + " restart");
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->output, QStringLiteral("args: -t\nAH00526: bad \uFFFD\n"));
    EXPECT_EQ(configTest("brew services restart httpd"), std::nullopt);
}

TEST(ApacheConfigDiagnostics, AProgramThatIsNotInstalledTestsNothing)
{
    TemporaryFolder folder;
    const QString unusable = folder.write("bin/apachectl", "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(configTest(folder.file("missing/apachectl") + " restart"), std::nullopt);
    EXPECT_EQ(configTest(unusable + " restart"), std::nullopt);
}
