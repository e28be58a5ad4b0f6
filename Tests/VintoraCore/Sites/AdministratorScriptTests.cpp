#include "VintoraCore/Sites/AdministratorScript.h"

#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Support/Backups.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// What /bin/sh prints for `script`, standard error included.
QString outputOf(const QString& script)
{
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    shell.waitForFinished();
    return QString::fromUtf8(shell.readAll());
}

} // namespace

TEST(AdministratorScript, InstallsThroughAFileBesideTheTargetWithEveryPathQuoted)
{
    EXPECT_EQ(
        AdministratorScript::installFileCommand(QByteArray("hi\n"), "/etc/it's", "root:wheel"),
        R"({ new=$(/usr/bin/mktemp '/etc/it'\''s.vnta.XXXXXX') && printf %s 'aGkK' | /usr/bin/base64 -D > "$new" )"
        R"(&& /usr/sbin/chown root:wheel "$new" && /bin/chmod 644 "$new" && /bin/mv -fh "$new" '/etc/it'\''s'; })"
        R"( || exit 1)");
    const QString latin1 =
        AdministratorScript::installFileCommand(QStringLiteral("caf\u00e9"), "/f", "o", ConfigText::Encoding::latin1);
    EXPECT_TRUE(latin1.contains(QString::fromLatin1(QByteArray("caf\xe9").toBase64())));
    const QString fallback =
        AdministratorScript::installFileCommand(QStringLiteral("\u20ac"), "/f", "o", ConfigText::Encoding::latin1);
    EXPECT_TRUE(fallback.contains(QString::fromLatin1(QStringLiteral("\u20ac").toUtf8().toBase64())));
}

TEST(AdministratorScript, KeepsTheFiveNewestBackupCopies)
{
    TemporaryFolder folder;
    const QString hosts = folder.write("hosts", "127.0.0.1 localhost\n");
    for (int second = 0; second < 7; ++second) {
        const QDateTime moment(QDate(2026, 1, 2), QTime(3, 4, second));
        outputOf(AdministratorScript::backupCommand(hosts, moment)
                 + QStringLiteral("; touch -d '%1' %2")
                       .arg(moment.toString(Qt::ISODate), hosts + "-bak-" + backupStamp(moment)));
    }
    EXPECT_EQ(QDir(folder.path()).entryList({"hosts-bak-*"}, QDir::Files, QDir::Name),
              (QStringList{"hosts-bak-20260102-03-04-02", "hosts-bak-20260102-03-04-03", "hosts-bak-20260102-03-04-04",
                           "hosts-bak-20260102-03-04-05", "hosts-bak-20260102-03-04-06"}));
    EXPECT_EQ(folder.read("hosts-bak-20260102-03-04-06"), "127.0.0.1 localhost\n");
}

TEST(AdministratorScript, AFailedRestartPrintsItsOutputAfterTheMarkerAndTheScriptGoesOn)
{
    const QString failing = AdministratorScript::wrappedRestart("echo 'AH00526: Syntax error *' ; echo second; false");
    const QString output = outputOf(failing + "; echo after");
    EXPECT_EQ(output, "VINTORA_RESTART_FAILED:AH00526: Syntax error *\nsecond\nafter\n");
    EXPECT_EQ(AdministratorScript::restartFailure(output), "AH00526: Syntax error *\nsecond\nafter");

    EXPECT_EQ(outputOf(AdministratorScript::wrappedRestart("echo warning only")), "");
    EXPECT_EQ(AdministratorScript::restartFailure(outputOf(AdministratorScript::wrappedRestart("false"))), "no output");
    EXPECT_EQ(AdministratorScript::restartFailure("all fine"), std::nullopt);
}
