#include "vintora/App/WindowSheets.h"

#include "Kit/TemporaryFolder.h"
#include "vintora/Detail/SiteSizeStore.h"
#include "vintora/MainWindow/MainWindow.h"
#include "vintora/Models/SiteSaves.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>

namespace {

class CountedReads : public SiteFiles {
public:
    int reads = 0;
    QList<Domain> read() override
    {
        ++reads;
        return {};
    }
    void save(const QList<Domain>&, const SaveOptions&) override {}
};

} // namespace

TEST(FolderRename, SizesFollowTheFolderWhetherTheRenameWasFinishedOrRolledBackAndTheListIsReadAgain)
{
    TemporaryFolder home;
    const QString from = home.file("T7/My Sites");
    const QString to = home.file("T7/My-Sites");
    const QString cache = home.write(
        "site-sizes.json",
        QJsonDocument(QJsonObject{{"fileBytes", QJsonObject{{from + "/shop", 5}}}, {"dbBytes", QJsonObject{}}})
            .toJson());
    SiteSizeStore sizes({.records = [] { return QMap<QString, OffloadRecord>(); }, .cacheFile = cache});
    CountedReads files;
    SiteSaves saves(files);
    MainWindow window(saves);

    QDir().mkpath(to);
    folderRenamed(window, sizes, from, to, true);
    EXPECT_EQ(sizes.fileBytes().keys(), QStringList({to + "/shop"})) << "finished";
    EXPECT_EQ(files.reads, 1);

    QDir().rmdir(to);
    QDir().mkpath(from);
    folderRenamed(window, sizes, from, to, true);
    EXPECT_EQ(sizes.fileBytes().keys(), QStringList({from + "/shop"})) << "rolled back";
    EXPECT_EQ(files.reads, 2);
}
