#include "VintoraCore/Support/Backups.h"

#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Support/Error.h"

#include <QDir>
#include <QFile>

#include <gmock/gmock.h>

#include <sys/stat.h>

using testing::ElementsAre;

namespace {

const QDateTime noon(QDate(2026, 12, 21), QTime(12, 0, 0));

QStringList namesIn(const TemporaryFolder& folder)
{
    return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(Backups, CopiesBesideTheFileAndKeepsTheFiveNewest)
{
    TemporaryFolder folder;
    const QString vhosts = folder.write("httpd-vhosts.conf", "sites\n");
    folder.write("httpd-vhosts.conf.orig", "unrelated");
    folder.write("other.conf-bak-20200101-00-00-00", "another file's copy");

    QString last;
    for (int save = 0; save < 6; ++save) {
        folder.write("httpd-vhosts.conf", QByteArray::number(save));
        last = backUpFile(vhosts, noon.addSecs(save));
    }

    EXPECT_EQ(last, folder.file("httpd-vhosts.conf-bak-20261221-12-00-05"));
    EXPECT_EQ(folder.read("httpd-vhosts.conf-bak-20261221-12-00-05"), "5");
    EXPECT_THAT(namesIn(folder),
                ElementsAre("httpd-vhosts.conf", "httpd-vhosts.conf-bak-20261221-12-00-01",
                            "httpd-vhosts.conf-bak-20261221-12-00-02", "httpd-vhosts.conf-bak-20261221-12-00-03",
                            "httpd-vhosts.conf-bak-20261221-12-00-04", "httpd-vhosts.conf-bak-20261221-12-00-05",
                            "httpd-vhosts.conf.orig", "other.conf-bak-20200101-00-00-00"));
}

TEST(Backups, ACopyKeepsTheFilesModeAndTheFirstOfOneSecondStays)
{
    TemporaryFolder folder;
    const QString file = folder.write("private.conf", "one");
    ::chmod(QFile::encodeName(file).constData(), 0600);

    backUpFile(file, noon);
    folder.write("private.conf", "two");
    const QString copy = backUpFile(file, noon);

    EXPECT_EQ(folder.read("private.conf-bak-20261221-12-00-00"), "one");
    struct stat status{};
    ::stat(QFile::encodeName(copy).constData(), &status);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST(Backups, AFileThatCannotBeReadIsAnErrorAndWritesNothing)
{
    TemporaryFolder folder;
    EXPECT_THROW(backUpFile(folder.file("missing"), noon), Error);
    EXPECT_TRUE(namesIn(folder).isEmpty());
}

TEST(Backups, ASeriesWithASuffixCountsOnlyItsOwnCopies)
{
    TemporaryFolder folder;
    for (const char* name : {"httpd.conf", "httpd.conf.vintora-2026-12-21T04-29-36.123Z.bak",
                             "httpd.conf.vintora-2026-12-21T04-29-37.000Z.bak", "httpd.conf.vintora-notes.txt",
                             "httpd.conf.vintora-.bak", "extra.conf.vintora-2020-01-01T00-00-00.000Z.bak"})
        folder.write(name, "x");
    const BackupSeries series{folder.path(), "httpd.conf.vintora-", ".bak", 1};

    EXPECT_THAT(series.copies(), ElementsAre(folder.file("httpd.conf.vintora-2026-12-21T04-29-36.123Z.bak"),
                                             folder.file("httpd.conf.vintora-2026-12-21T04-29-37.000Z.bak")));
    series.prune();
    EXPECT_THAT(series.copies(), ElementsAre(folder.file("httpd.conf.vintora-2026-12-21T04-29-37.000Z.bak")));
    EXPECT_EQ(namesIn(folder).size(), 5);
}
