#include "vintora/Models/ErrorLog.h"

#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Support/Error.h"

#include <QFileInfo>

#include <gmock/gmock.h>

TEST(ErrorLog, OpensTheLogMadeIfNeededAndSaysWhyWhenThereIsNoneToOpen)
{
    TemporaryFolder folder;
    QStringList opened;
    const auto open = [&](const QString& path) { opened.append(path); };

    const QString written = folder.write("shop.test/error.log", "AH00094: Command line");
    EXPECT_EQ(openErrorLog(written, open), std::nullopt);
    folder.write("blog.test/access.log", "");
    const QString notYet = folder.file("blog.test/error.log");
    EXPECT_EQ(openErrorLog(notYet, open), std::nullopt);
    EXPECT_TRUE(QFileInfo(notYet).isFile()) << "an empty log is made for the new site";
    EXPECT_EQ(opened, (QStringList{written, notYet}));

    const QString gone = folder.file("gone.test/error.log");
    EXPECT_EQ(openErrorLog(gone, open),
              "There is no error log to show: " + gone
                  + " does not exist and could not be created. Apache writes it again when it restarts.");
    EXPECT_EQ(opened.size(), 2) << "nothing is opened for a log that is not there";

    EXPECT_EQ(openErrorLog(written, [](const QString&) { throw Error("Unable to find application named 'Console'"); }),
              "The error log could not be opened: Unable to find application named 'Console'");
}
