#include "VintoraCore/Support/FileOwner.h"

#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"

#include <QFile>

#include <gmock/gmock.h>

#include <pwd.h>
#include <unistd.h>

TEST(FileOwner, NamesTheAccountOfTheItemItselfAndNothingWhenThereIsNone)
{
    TemporaryFolder folder;
    const QString file = folder.write("Cellar", "");
    QFile::link(file, folder.file("link"));
    // A link that points nowhere still has an owner of its own.
    QFile::link(folder.file("gone"), folder.file("dangling"));

    const QString me = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    EXPECT_EQ(ownerName(file), me);
    EXPECT_EQ(ownerName(folder.file("dangling")), me);
    EXPECT_EQ(ownerName(folder.file("missing")), std::nullopt);

    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(QFile::encodeName(file).constData(), 4242, 4242), 0);
        EXPECT_EQ(ownerName(file), std::nullopt) << "uid 4242 has no account";
        EXPECT_EQ(ownerName(folder.file("link")), me) << "the link's own owner, not its target's";
    }
}
