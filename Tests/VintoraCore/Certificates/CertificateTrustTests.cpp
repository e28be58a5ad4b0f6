#include "VintoraCore/Certificates/CertificateTrust.h"

#include "Kit/FakeRunner.h"
#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Privileged/TestAuthorities.h"
#include "VintoraCore/Support/CommandFailed.h"

#include <QDir>

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

const QString mkcert = "/opt/homebrew/bin/mkcert";

// mkcert's authority in a folder whose name has a space, as `mkcert -CAROOT` names it.
struct Authority {
    TemporaryFolder folder;
    QString root = folder.path() + "/mkcert root";
    // What `mkcert -CAROOT` prints; it fails when this is empty.
    QString caRootSays = "  " + root + "\n";
    FakeRunner runner;
    QList<Certificate> trusted;

    Authority()
    {
        runner.on("-CAROOT", [this](const QString&) {
            if (caRootSays.isEmpty())
                throw CommandFailed("ERROR: failed to find the default CA location");
            return caRootSays;
        });
    }

    void lay(const QByteArray& pem) const { folder.write("mkcert root/rootCA.pem", pem); }

    void trust()
    {
        CertificateTrust::trust(mkcert, runner, [this](const Certificate& certificate) {
            EXPECT_THAT(runner.commandsWith("add-certificates"), testing::SizeIs(1)) << "added before it is trusted";
            trusted.append(certificate);
        });
    }
};

} // namespace

TEST(CertificateTrust, FindsTheAuthorityOnlyWhereMkcertSaysAndItsFileIs)
{
    struct Case {
        const char* name;
        std::function<void(Authority&)> arrange;
        bool found;
    };
    for (const auto& [name, arrange, found] : {
             Case{"spaces before, a line break after", [](Authority& a) { a.lay(TestAuthorities::first); }, true},
             Case{"no rootCA.pem yet", [](Authority&) {}, false},
             Case{"mkcert prints a line break",
                  [](Authority& a) {
                      a.lay(TestAuthorities::first);
                      a.caRootSays = "\n";
                  },
                  false},
             Case{"mkcert fails",
                  [](Authority& a) {
                      a.lay(TestAuthorities::first);
                      a.caRootSays.clear();
                  },
                  false},
         }) {
        SCOPED_TRACE(name);
        Authority authority;
        arrange(authority);
        EXPECT_EQ(CertificateTrust::caRoot(mkcert, authority.runner),
                  found ? std::optional(authority.root) : std::nullopt);
        if (!found) {
            EXPECT_FALSE(CertificateTrust::isTrusted(mkcert, authority.runner));
            EXPECT_THROW(authority.trust(), CertificateTrust::MissingRoot);
            EXPECT_THAT(authority.runner.commandsWith("security"), IsEmpty());
        }
    }
}

TEST(CertificateTrust, AsksSecurityToVerifyTheAuthorityForSsl)
{
    Authority authority;
    authority.lay(TestAuthorities::first);
    const QString quirky = "/Users/o'neil/bin/mkcert";

    EXPECT_TRUE(CertificateTrust::isTrusted(quirky, authority.runner));
    EXPECT_THAT(authority.runner.commands(),
                ElementsAre("'/Users/o'\\''neil/bin/mkcert' -CAROOT",
                            "/usr/bin/security verify-cert -c '" + authority.root + "/rootCA.pem' -p ssl"));

    authority.runner.failOn("verify-cert", "Cert Verify Result: CSSMERR_TP_NOT_TRUSTED");
    EXPECT_FALSE(CertificateTrust::isTrusted(mkcert, authority.runner));
}

TEST(CertificateTrust, AddsTheAuthorityToAKeychainAndThenTrustsIt)
{
    Authority authority;
    authority.lay(TestAuthorities::first);

    authority.trust();

    EXPECT_THAT(authority.trusted, ElementsAre(TestAuthorities::certificate(TestAuthorities::first)));
    EXPECT_THAT(authority.runner.commandsWith("security"),
                ElementsAre("/usr/bin/security add-certificates '" + authority.root + "/rootCA.pem' || true"));
}

TEST(CertificateTrust, TrustsNothingWhenTheAuthorityCannotBeReadOrAdded)
{
    struct Case {
        const char* name;
        std::function<void(Authority&)> arrange;
        QString message;
    };
    for (const auto& [name, arrange, message] : {
             Case{"no certificate in the file", [](Authority& a) { a.lay("-----BEGIN RSA PRIVATE KEY-----\nAAAA\n"); },
                  "The local certificate authority has not been created yet."},
             Case{"a folder in the file's place", [](Authority& a) { QDir().mkpath(a.root + "/rootCA.pem"); },
                  "Could not read "},
             Case{"the shell cannot start",
                  [](Authority& a) {
                      a.lay(TestAuthorities::first);
                      a.runner.on("add-certificates", [](const QString&) -> QString { throw Error("no /bin/zsh"); });
                  },
                  "no /bin/zsh"},
         }) {
        SCOPED_TRACE(name);
        Authority authority;
        arrange(authority);
        try {
            authority.trust();
            ADD_FAILURE() << "trusted";
        } catch (const Error& failure) {
            EXPECT_TRUE(failure.message().startsWith(message)) << failure.message().toStdString();
        }
        EXPECT_THAT(authority.trusted, IsEmpty());
    }
}

TEST(CertificateTrust, PassesOnWhatTheTrustSettingSays)
{
    Authority authority;
    authority.lay(TestAuthorities::first);
    EXPECT_THROW(CertificateTrust::trust(mkcert, authority.runner,
                                         [](const Certificate&) { throw Error("The authorization was denied."); }),
                 Error);
}
