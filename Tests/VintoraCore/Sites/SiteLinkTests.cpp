#include "VintoraCore/Sites/SiteLink.h"

#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"

#include <QDir>
#include <QFileInfo>

#include <gmock/gmock.h>

namespace SiteLink {

// Found by gtest next to the type.
void PrintTo(const Outcome& outcome, std::ostream* out)
{
    *out << outcome.text().toStdString();
}

} // namespace SiteLink

namespace {

class SiteLinkTest : public testing::Test {
protected:
    SiteLinkTest()
    {
        QDir().mkpath(m_drive);
        m_folder.write("Sites/shop/index.php", "<?php");
    }

    TemporaryFolder m_folder;
    const QString m_drive = m_folder.file("Volumes/Work/shop/site");
    const QString m_old = m_folder.file("Sites/client/shop");
};

} // namespace

TEST_F(SiteLinkTest, LinksTheOldFolderToTheDriveOnce)
{
    EXPECT_EQ(SiteLink::create(m_old, m_drive), SiteLink::Outcome::linked());
    EXPECT_EQ(QFileInfo(m_old).symLinkTarget(), m_drive);
    EXPECT_EQ(SiteLink::create(m_old + "/", m_drive), SiteLink::Outcome::alreadyLinked());

    EXPECT_EQ(SiteLink::remove(m_old, m_drive), SiteLink::Outcome::removed());
    EXPECT_FALSE(QFileInfo::exists(m_old) || QFileInfo(m_old).isSymLink());
    EXPECT_TRUE(QFileInfo(m_drive).isDir()) << "the drive copy stays";
}

TEST_F(SiteLinkTest, RefusesWhateverIsNotItsOwnLink)
{
    const QString real = m_folder.file("Sites/shop");
    const QString elsewhere = m_folder.file("Sites/elsewhere");
    QFile::link(m_folder.file("Sites/shop"), elsewhere);

    struct Case {
        const char* name;
        SiteLink::Outcome outcome;
        QString reason;
    };
    for (const auto& [name, outcome, reason] : {
             Case{"a real folder", SiteLink::create(real, m_drive), real + " already exists"},
             Case{"another link", SiteLink::create(elsewhere, m_drive), elsewhere + " is a link to " + real},
             Case{"the drive away", SiteLink::create(m_old, m_folder.file("Volumes/Gone/site")),
                  m_folder.file("Volumes/Gone/site") + " is not available (drive not connected?)"},
             Case{"removing a real folder", SiteLink::remove(real, m_drive), "no link at " + real},
             Case{"removing a link elsewhere", SiteLink::remove(elsewhere, m_drive),
                  elsewhere + " is a link to " + real + ", not ours"},
             Case{"removing with a destination written otherwise", SiteLink::remove(elsewhere, real + "/"),
                  elsewhere + " is a link to " + real + ", not ours"},
             Case{"a messy path, shown standardised", SiteLink::create(m_folder.file("Sites/./x/../shop/"), m_drive),
                  real + " already exists"},
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(outcome, SiteLink::Outcome::skipped(reason));
    }
    EXPECT_EQ(QFileInfo(real + "/index.php").size(), 5);
    EXPECT_EQ(QFileInfo(elsewhere).symLinkTarget(), real);
    EXPECT_FALSE(QFileInfo(m_old).isSymLink());
}

TEST_F(SiteLinkTest, ALinkIsKnownByItsStoredTextEvenWhenTheDriveIsAway)
{
    const QString written = m_folder.file("Volumes/Work/shop/../shop/site");
    ASSERT_EQ(SiteLink::create(m_old, written), SiteLink::Outcome::linked());
    EXPECT_EQ(SiteLink::create(m_old, m_drive), SiteLink::Outcome::skipped(m_old + " is a link to " + written));

    QDir(m_folder.file("Volumes/Work")).removeRecursively();
    EXPECT_EQ(SiteLink::create(m_old, written), SiteLink::Outcome::alreadyLinked());
    EXPECT_EQ(SiteLink::remove(m_old, written), SiteLink::Outcome::removed());
}

TEST(SiteLinkOutcome, ReadsAsTheLinkSyncReportsIt)
{
    EXPECT_EQ(SiteLink::Outcome::linked().text(), "linked");
    EXPECT_EQ(SiteLink::Outcome::alreadyLinked().text(), "already linked");
    EXPECT_EQ(SiteLink::Outcome::removed().text(), "link removed");
    EXPECT_EQ(SiteLink::Outcome::skipped("no link at /x").text(), "skipped: no link at /x");
}

TEST(SiteLinkPaths, AHomeFolderTildeIsExpanded)
{
    const QString missing = "~/.vintora-no-such-folder-for-links";
    EXPECT_EQ(SiteLink::remove(missing + "/", "/nowhere"),
              SiteLink::Outcome::skipped("no link at " + QDir::homePath() + "/.vintora-no-such-folder-for-links"));
}
