#include "VintoraCore/Certificates/SSLCManager.h"

#include "Kit/FakeRunner.h"
#include "Kit/Matchers.h"
#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Support/Quoting.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>

#include <gmock/gmock.h>

using testing::ElementsAreArray;
using testing::IsEmpty;

namespace {

const QStringList localNames{"localhost", "127.0.0.1", "::1", "*.test", "*.local", "*.localhost"};

QStringList plus(QStringList names, const QStringList& more)
{
    return names << more;
}

// A program at `relative` in `folder` that writes each of its arguments on a line of "<folder>/arguments".
QString argumentRecorder(const TemporaryFolder& folder, const QString& relative)
{
    const QString path = folder.write(
        relative,
        "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\"; done >\"$(dirname \"$0\")/arguments\"\n");
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    return path;
}

} // namespace

TEST(SSLCManager, CertifiesTheLocalNamesThenEachFurtherNameOnceInItsOrder)
{
    struct Case {
        const char* name;
        QStringList extra;
        QStringList names;
    };
    for (const auto& [name, extra, names] : {
             Case{"no site", {}, localNames},
             Case{"repeats and a local name",
                  {"blog.test", "localhost", "blog.test", "shop.test"},
                  plus(localNames, {"blog.test", "shop.test"})},
             Case{"another letter case is another name",
                  {"blog.test", "Blog.test"},
                  plus(localNames, {"blog.test", "Blog.test"})},
         }) {
        SCOPED_TRACE(name);
        EXPECT_THAT(SSLCManager::certificateNames(extra), ElementsAreArray(names));
    }
}

TEST(SSLCManager, HandsMkcertEachPathAndNameAsOneArgumentEvenWithAQuoteInIt)
{
    TemporaryFolder folder;
    const QString mkcert = argumentRecorder(folder, "it's here/mkcert");
    const QString ssl = folder.file("o'clock/ssl");
    const SSLCManager manager(ShellRunner::shared(),
                              {.mkcertPaths = {folder.file("missing/mkcert"), mkcert}, .sslDirectory = ssl});

    const auto made = manager.generateServerCert({"blog.test", "it's.test"});

    EXPECT_EQ(made.certPath, ssl + "/server.crt");
    EXPECT_EQ(made.keyPath, ssl + "/server.key");
    EXPECT_TRUE(QFileInfo(ssl).isDir());
    EXPECT_EQ(
        QString::fromUtf8(folder.read("it's here/arguments")).split('\n', Qt::SkipEmptyParts),
        plus({"-cert-file", made.certPath, "-key-file", made.keyPath}, plus(localNames, {"blog.test", "it's.test"})));
}

TEST(SSLCManager, UsesTheMkcertThatTheStatusReportsAndFailsOnlyWhenThereIsNone)
{
    TemporaryFolder folder;
    const QString onPath = folder.write("bin/mkcert", "");
    struct Case {
        const char* name;
        QString whichSays;
        bool found;
    };
    for (const auto& [name, whichSays, found] : {
             Case{"on the search path only", onPath + "\n", true},
             Case{"nowhere", "", false},
             Case{"an alias is no program", "mkcert: aliased to " + onPath + "\n", false},
         }) {
        SCOPED_TRACE(name);
        FakeRunner runner;
        if (whichSays.isEmpty())
            runner.failOn("which mkcert", "mkcert not found");
        else
            runner.on("which mkcert", whichSays);
        const SSLCManager manager(runner, {.mkcertPaths = {folder.file("fixed/mkcert")},
                                           .sslDirectory = folder.file(QString(name) + "/ssl")});

        EXPECT_EQ(manager.isMkcertInstalled(), found);
        if (found) {
            manager.generateServerCert({});
            EXPECT_THAT(runner.commandsWith("-cert-file"),
                        ElementsAreArray({ContainsText("'" + onPath + "' -cert-file")}));
            continue;
        }
        try {
            manager.generateServerCert({"blog.test"});
            ADD_FAILURE() << "made a certificate without mkcert";
        } catch (const SSLCManager::Failure& failure) {
            EXPECT_EQ(failure.code(), 4);
            EXPECT_EQ(failure.message(),
                      "mkcert is not installed. Run `brew install mkcert`, or turn SSL off for the site.");
        }
        EXPECT_THAT(runner.commandsWith("-cert-file"), IsEmpty());
        EXPECT_FALSE(QFileInfo::exists(folder.file(QString(name) + "/ssl")));
    }
}

TEST(SSLCManager, ReportsAFailedMkcertWithItsCommandAndAllItSaid)
{
    TemporaryFolder folder;
    const QString mkcert = folder.write("mkcert", "");
    for (const auto& [said, output] : {
             std::pair{QString("ERROR: failed to save certificate: permission denied"),
                       QString("ERROR: failed to save certificate: permission denied")},
             std::pair{QString(), QString("Unknown error")},
         }) {
        SCOPED_TRACE(output.toStdString());
        FakeRunner runner;
        runner.failOn("-cert-file", said);
        const SSLCManager manager(runner, {.mkcertPaths = {mkcert}, .sslDirectory = folder.file("ssl")});
        try {
            manager.generateServerCert({});
            ADD_FAILURE() << "a failed mkcert passed";
        } catch (const SSLCManager::Failure& failure) {
            const QString ran = runner.commandsWith("-cert-file").value(0);
            // What it printed on either stream comes to the failure.
            EXPECT_TRUE(ran.endsWith(" 2>&1"));
            EXPECT_EQ(failure.code(), 1);
            EXPECT_EQ(failure.message(), "Command failed: " + ran.chopped(5) + "\nOutput: " + output);
        }
    }
}

// mkcert tells what it did on standard output and why it failed on standard error: the message needs both.
TEST(SSLCManager, ReportsAFailedMkcertWithItsCommandAndAllThatItSaid)
{
    TemporaryFolder folder;
    const QString mkcert = folder.write(
        "mkcert", "#!/bin/sh\necho 'Using the local CA at \"/x\"'\necho 'ERROR: permission denied' >&2\nexit 1\n");
    QFile::setPermissions(mkcert, QFile::permissions(mkcert) | QFile::ExeOwner);
    const SSLCManager manager(ShellRunner::shared(), {.mkcertPaths = {mkcert}, .sslDirectory = folder.file("ssl")});

    try {
        manager.generateServerCert({});
        ADD_FAILURE() << "a failed mkcert passed";
    } catch (const SSLCManager::Failure& failure) {
        EXPECT_EQ(failure.code(), 1);
        const QStringList parts = failure.message().split("\nOutput: ");
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[0], "Command failed: '" + mkcert + "' -cert-file '" + folder.file("ssl/server.crt")
                                + "' -key-file '" + folder.file("ssl/server.key") + "' '" + localNames.join("' '")
                                + "'");
        EXPECT_EQ(parts[1], "Using the local CA at \"/x\"\nERROR: permission denied");
    }
}

TEST(SSLCManager, TellsWhetherTheAuthorityIsTrustedAndKeepsPathsItCannotSee)
{
    TemporaryFolder folder;
    const QString mkcert = folder.write("bin/mkcert", "");
    const QString root = folder.path() + "/ca root";
    folder.write("ca root/rootCA.pem", "certificate");
    folder.write("ca root/rootCA-key.pem", "key");

    QString caRootSays = "  " + root + "\n";
    bool trusted = true;
    FakeRunner runner;
    runner.on("-CAROOT", [&](const QString&) { return caRootSays; });
    runner.on("verify-cert", [&](const QString& command) -> QString {
        EXPECT_EQ(command, "/usr/bin/security verify-cert -c '" + root + "/rootCA.pem' -p ssl");
        if (!trusted)
            throw Error("Cert Verify Result: CSSMERR_TP_NOT_TRUSTED");
        return {};
    });
    SSLCManager manager(runner, {.mkcertPaths = {mkcert}, .sslDirectory = folder.file("ssl")});
    int notices = 0;
    QObject::connect(&manager, &SSLCManager::statusChanged, [&] { ++notices; });

    const SSLCManager::Status seen{.mkcertInstalled = true,
                                   .caInstalled = true,
                                   .caCertPath = root + "/rootCA.pem",
                                   .caKeyPath = root + "/rootCA-key.pem"};
    EXPECT_EQ(manager.status(), seen);

    trusted = false;
    manager.checkStatus();
    EXPECT_FALSE(manager.isCAInstalled());
    EXPECT_EQ(notices, 1);

    trusted = true;
    caRootSays = "\n";
    manager.checkStatus();
    EXPECT_EQ(manager.status(), (SSLCManager::Status{true, false, seen.caCertPath, seen.caKeyPath}));

    QFile::remove(mkcert);
    runner.failOn("which mkcert", "mkcert not found");
    manager.checkStatus();
    EXPECT_EQ(manager.status(), (SSLCManager::Status{false, false, seen.caCertPath, seen.caKeyPath}));
    EXPECT_EQ(notices, 2);
}

TEST(SSLCManager, MakesWithTheRealMkcertACertificateThatItsAuthorityVouchesForUnderEveryName)
{
    const QString mkcert = QStandardPaths::findExecutable("mkcert");
    ASSERT_FALSE(mkcert.isEmpty()) << "mkcert belongs on every development machine";
    TemporaryFolder folder;
    // mkcert keeps its authority where CAROOT says; nothing is installed into a trust store without "-install".
    const QString root = folder.file("ca");
    qputenv("CAROOT", QFile::encodeName(root));
    const auto restore = qScopeGuard([] { qunsetenv("CAROOT"); });
    SSLCManager manager(ShellRunner::shared(), {.mkcertPaths = {mkcert}, .sslDirectory = folder.file("ssl")});

    const auto made = manager.generateServerCert({"shop.test", "blog.test"});

    const QString authority = shellQuoted(root + "/rootCA.pem");
    EXPECT_THAT(ShellRunner::shared().run("openssl verify -CAfile " + authority + " " + shellQuoted(made.certPath)),
                ContainsText(": OK"));
    const QString names =
        ShellRunner::shared().run("openssl x509 -noout -ext subjectAltName -in " + shellQuoted(made.certPath));
    for (const auto* name : {"DNS:shop.test", "DNS:blog.test", "DNS:*.test", "IP Address:127.0.0.1"})
        EXPECT_THAT(names, ContainsText(name));
    EXPECT_TRUE(QFileInfo(made.keyPath).isFile());

    manager.checkStatus();
    EXPECT_EQ(manager.caCertPath(), root + "/rootCA.pem");
    EXPECT_EQ(manager.caKeyPath(), root + "/rootCA-key.pem");
}
