#include "Kit/Matchers.h"
#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Sites/SiteImport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gmock/gmock.h>

namespace {

// Debian's Apache, which the sandbox runs as Homebrew's.
const QString apache = QStringLiteral("/usr/sbin/apache2");
const QString modules = QStringLiteral("/usr/lib/apache2/modules");

// The virtual hosts that Apache itself reads from `conf`, after its syntax check.
QString servedHosts(const QString& conf)
{
    QProcess dump;
    dump.setProcessChannelMode(QProcess::MergedChannels);
    dump.start(apache, {"-t", "-D", "DUMP_VHOSTS", "-f", conf});
    if (!dump.waitForFinished(30000))
        return QStringLiteral("Apache did not finish");
    const QString output = QString::fromUtf8(dump.readAll());
    return dump.exitCode() == 0 ? output : QStringLiteral("failed: ") + output;
}

} // namespace

TEST(SiteImportRealApache, AnImportedSiteIsNoLongerServedFromItsFileOrFromTheBackup)
{
    if (!QFileInfo(apache).isExecutable() || !QFileInfo(modules).isDir())
        GTEST_SKIP() << "Apache is not installed here";

    TemporaryFolder folder;
    QDir().mkpath(folder.file("sites/shop"));
    QDir().mkpath(folder.file("sites/blog"));
    const QString sites = folder.write("vhosts/sites.conf", QStringLiteral(R"(<VirtualHost *:80>
    ServerName shop.test
    DocumentRoot "%1/shop"
</VirtualHost>

<VirtualHost *:80>
    ServerName blog.test
    DocumentRoot "%1/blog"
</VirtualHost>
)")
                                                                .arg(folder.file("sites"))
                                                                .toUtf8());
    QString main = QStringLiteral("ServerRoot \"%1\"\nServerName localhost\nPidFile \"%1/httpd.pid\"\n"
                                  "ErrorLog \"%1/error.log\"\nListen 127.0.0.1:18981\n")
                       .arg(folder.path());
    for (const char* module : {"mpm_event", "authz_core", "dir"})
        main += QStringLiteral("LoadModule %1_module %2/mod_%1.so\n").arg(QLatin1String(module), modules);
    const QString conf = folder.write("httpd.conf", (main + "Include vhosts/*\n").toUtf8());
    ASSERT_THAT(servedHosts(conf), ContainsText(" shop.test ("));

    const auto discovered = ExistingSites::scan(conf, std::nullopt, ApacheBaseConfig::IncludedFiles::live(), {});
    ASSERT_EQ(discovered.size(), 2);
    EnvironmentStore environments(folder.file("environments.json"));
    QList<Domain> saved;
    const QDateTime moment(QDate(2026, 3, 4), QTime(5, 6, 7));
    SiteImport::run({discovered[0]}, {},
                    {.php = {},
                     .phpVersion = [] { return std::optional<QString>(); },
                     .save = [&](const QList<Domain>& list) { saved = list; },
                     .environments = environments,
                     .date = moment,
                     .loadedByApache =
                         [&](const QString& path) {
                             return SiteImport::isIncluded(path, conf, std::nullopt,
                                                           ApacheBaseConfig::IncludedFiles::live());
                         }});
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].name, "shop.test");

    const QString served = servedHosts(conf);
    EXPECT_THAT(served, ContainsText(" blog.test ("));
    EXPECT_THAT(served, testing::Not(ContainsText("shop.test")));

    // Beside the file under the same name, Apache would serve the backup's copy of the site.
    const QString backup = folder.file("vhosts/.sites.conf-bak-20260304-05-06-07");
    ASSERT_TRUE(QFile::copy(backup, sites + "-bak-copy"));
    EXPECT_THAT(servedHosts(conf), ContainsText(" shop.test ("));
}
